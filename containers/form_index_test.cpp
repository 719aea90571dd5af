#include "containers/form_index.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "containers/batched_lookup.h"
#include "containers/raw_buffer.h"

namespace containers {
namespace {

// The forms an index names, kept as a list keeps them: bytes back to back
// and where each ends, with slack so that a sketch may read in place.
class Forms {
 public:
  std::uint32_t Add(const std::string& form) {
    bytes_ += form;
    ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
    return static_cast<std::uint32_t>(ends_.size() - 1);
  }
  FormsView View() const { return {bytes_.data(), ends_.data()}; }

 private:
  std::string bytes_;
  std::vector<std::uint32_t> ends_;
};

// Strings of every length up to 40 that differ in one byte only, at the
// start, in the middle (which only a look at the form tells apart past
// sixteen bytes) or at the end, and of every byte value.
std::vector<std::string> NearMisses() {
  std::vector<std::string> out;
  for (std::size_t length = 0; length <= 40; ++length) {
    const std::string base(length, 'a');
    out.push_back(base);
    for (std::size_t at : {std::size_t{0}, length / 2, length - 1}) {
      if (length == 0) break;
      for (int byte : {0, int{'b'}, 0x80, 0xFF}) {
        std::string s = base;
        s[at] = static_cast<char>(byte);
        out.push_back(s);
      }
    }
  }
  return out;
}

// Against a std::map: every string is found exactly when it was added, with
// the number it was added as, through growths of the index; both sketches
// agree.
TEST(FormIndexTest, FindsWhatWasAddedAsAMapDoes) {
  FormIndex index;
  EXPECT_FALSE(index.started());
  index.Start();
  Forms forms;
  std::map<std::string, std::uint32_t> model;
  std::vector<std::string> strings = NearMisses();
  for (int i = 0; i < 5000; ++i) strings.push_back("forma" + std::to_string(i * 7919 % 5000));
  for (const std::string& s : strings) {
    std::string padded = s + std::string(8, '\0');
    const std::string_view item(padded.data(), s.size());
    const FormIndex::Sketch sketch = FormIndex::SketchOf(item);
    const FormIndex::Sketch in_place = FormIndex::SketchInPlace(item);
    ASSERT_EQ(sketch.head, in_place.head) << s;
    ASSERT_EQ(sketch.tail, in_place.tail) << s;
    ASSERT_EQ(sketch.hash, in_place.hash) << s;
    const FormIndex::Slot slot = index.Find(item, sketch, forms.View());
    const auto known = model.find(s);
    ASSERT_EQ(slot.empty(), known == model.end()) << s;
    if (known != model.end()) {
      EXPECT_EQ(slot.form(), known->second) << s;
      continue;
    }
    const std::uint32_t form = forms.Add(s);
    index.Add(slot, sketch, form);
    model.emplace(s, form);
    index.GrowIfFull(forms.View());
  }
  for (const auto& [s, form] : model) {
    const FormIndex::Slot slot = index.Find(s, FormIndex::SketchOf(s), forms.View());
    ASSERT_FALSE(slot.empty()) << s;
    EXPECT_EQ(slot.form(), form) << s;
  }
  index.Clear();
  EXPECT_FALSE(index.started());
}

// Each batch is prepared before the batch ahead of it is taken, every item
// is taken once in order, and a take that answers false ends the run after
// its batch.
TEST(BatchedLookupTest, PreparesABatchAheadAndStopsWhenAsked) {
  struct Case {
    const char* name;
    std::size_t n;
    std::size_t stop_after;  // the item whose batch answers false, or n
    std::size_t expected_end;
  };
  const std::vector<Case> cases = {
      {"none", 0, 0, 0},
      {"less than a batch", 5, 5, 5},
      {"one batch", kLookupBatch, kLookupBatch, kLookupBatch},
      {"batches and a part", 3 * kLookupBatch + 7, 3 * kLookupBatch + 7, 3 * kLookupBatch + 7},
      {"stop in the second batch", 3 * kLookupBatch, kLookupBatch + 1, 2 * kLookupBatch},
  };
  for (const Case& c : cases) {
    std::vector<std::size_t> prepared, taken;
    const auto prepare = [&](std::size_t first, std::size_t count, std::size_t* sketches) {
      for (std::size_t i = 0; i < count; ++i) {
        sketches[i] = first + i;
        prepared.push_back(first + i);
      }
    };
    const auto take = [&](std::size_t first, std::size_t count, const std::size_t* sketches) {
      // The batch ahead is prepared already, unless this is the last.
      EXPECT_EQ(prepared.size(), std::min(c.n, first + count + kLookupBatch)) << c.name;
      for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(sketches[i], first + i) << c.name;
        taken.push_back(first + i);
      }
      return !(first <= c.stop_after && c.stop_after < first + count);
    };
    EXPECT_EQ(TakeInBatches<std::size_t>(c.n, prepare, take), c.expected_end) << c.name;
    ASSERT_EQ(taken.size(), c.expected_end) << c.name;
    for (std::size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i], i) << c.name;
  }
}

// The buffer grows keeping what it holds, counts what is written in place,
// and copies as a value.
TEST(RawBufferTest, GrowsKeepingItsElements) {
  RawBuffer<std::uint32_t> buffer;
  for (std::uint32_t i = 0; i < 100'000; ++i) {
    buffer.ReserveToFill(buffer.size() + 1);
    buffer.AddWritten(i * 3);
  }
  buffer.Reserve(300'000);
  RawBuffer<std::uint32_t> copy = buffer;
  buffer.ReserveToFill(buffer.size() + 2);
  buffer.data()[buffer.size()] = 7;
  buffer.data()[buffer.size() + 1] = 8;
  buffer.CountWritten(2);
  ASSERT_EQ(buffer.size(), 100'002u);
  ASSERT_EQ(copy.size(), 100'000u);
  for (std::uint32_t i = 0; i < 100'000; ++i) {
    ASSERT_EQ(buffer.data()[i], i * 3);
    ASSERT_EQ(copy.data()[i], i * 3);
  }
  EXPECT_EQ(buffer.data()[100'001], 8u);
  RawBuffer<std::uint64_t> ones;
  ones.AssignBytes(3, 0xFF);
  ASSERT_EQ(ones.size(), 3u);
  EXPECT_EQ(ones.data()[2], ~std::uint64_t{0});
}

}  // namespace
}  // namespace containers
