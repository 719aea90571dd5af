// Any bytes, read as a program of operations on three PackedStrings, each
// held against a std::vector<std::string> of what it must read as: plain
// adds, interned adds one at a time, in batches and in place within a larger
// buffer, a batch of thousands of distinct items that makes a list stop
// looking for equal items on its own, stopping by request, reserving, joins
// (a copy; the other list emptied, with and without the forms this list
// knows; runs last first) and filling on Fillers by stretches. After every
// operation each list reads as its model, item by item and in sums, and
// keeps its forms' rules: each item's form holds its bytes, a list that
// shares no forms has a form per item, and the forms are numbered in the
// order their first items came. KnownForms answers only equal forms, and
// knows every form a list is still interning.
//
// The program is a sequence of operations, each a byte saying which and the
// bytes it reads. Every byte sequence is a program; a short one simply ends
// sooner.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "containers/packed_strings.h"

namespace {

using containers::PackedStrings;

constexpr std::size_t kMaxItems = 24000;
constexpr std::size_t kMaxOperations = 300;
// Lists shorter than this are checked after every operation.
constexpr std::size_t kCheckAlways = 1024;
// From this many items on, a list may have stopped interning on its own.
constexpr std::size_t kMayStopFrom = 16384;

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // An item: mostly short words of a few letters, so that they repeat; now
  // and then up to 40 bytes of any value, around the eight and sixteen bytes
  // the index compares at once.
  std::string Item() {
    const std::uint8_t shape = Byte();
    std::string s;
    if (shape < 160) {
      s.assign(shape % 7, 'a');
      for (char& c : s) c = static_cast<char>('a' + Byte() % 3);
    } else if (shape < 224) {
      s.assign(8 + shape % 20, 'x');
      s[Byte() % s.size()] = static_cast<char>(Byte());
    } else {
      s.assign(shape % 41, '\0');
      for (char& c : s) c = static_cast<char>(Byte());
    }
    return s;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

void Check(bool ok) {
  if (!ok) std::abort();
}

// A list and what it must hold.
struct Held {
  PackedStrings list;
  std::vector<std::string> model;
  // What the list interns, while it surely still does: every item added by
  // PushBackInterned since it last stopped, which KnownForms must know.
  bool interning = true;
  std::set<std::string> interned;

  void Reset() {
    list = PackedStrings();
    model.clear();
    interning = true;
    interned.clear();
  }
  void Interned(std::string_view item) {
    model.emplace_back(item);
    if (interning) interned.emplace(item);
    MayHaveStopped();
  }
  // Past the first look, the list may have stopped on its own: what it
  // interned is no longer known.
  void MayHaveStopped() {
    if (model.size() >= kMayStopFrom) Stopped();
  }
  void Stopped() {
    interning = false;
    interned.clear();
  }
};

void CheckHeld(const Held& h) {
  const PackedStrings& list = h.list;
  Check(list.size() == h.model.size());
  Check(list.empty() == h.model.empty());
  std::size_t bytes = 0;
  for (const std::string& s : h.model) bytes += s.size();
  Check(list.byte_size() == bytes);
  Check(list.ByteSize(0, list.size()) == bytes);
  if (!list.SharesForms()) Check(list.forms() == list.size());
  std::size_t next_form = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    Check(list[i] == h.model[i]);
    const std::size_t f = list.FormOf(i);
    Check(f < list.forms());
    Check(list.Form(f) == h.model[i]);
    if (!list.SharesForms()) Check(f == i);
    if (f == next_form) ++next_form;
    Check(f < next_form);
  }
  Check(next_form == list.forms());
  // A stretch of the items in the middle, and the list as a plain copy.
  if (!h.model.empty()) {
    const std::size_t first = h.model.size() / 3, last = h.model.size() - h.model.size() / 4;
    std::size_t stretch = 0;
    for (std::size_t i = first; i < last; ++i) stretch += h.model[i].size();
    Check(list.ByteSize(first, last) == stretch);
  }
  PackedStrings plain;
  for (const std::string& s : h.model) plain.PushBack(s);
  Check(plain == list && list == plain);
}

// KnownForms of `other`'s forms in `h`'s list: each answer an equal form, and
// none unknown that the list still interns.
std::vector<std::uint32_t> Known(const Held& h, const PackedStrings& other) {
  std::vector<std::uint32_t> known(other.forms(), 12345);
  h.list.KnownForms(other, 0, other.forms(), known.data());
  const bool both_share = h.list.SharesForms() && other.SharesForms();
  for (std::size_t f = 0; f < known.size(); ++f) {
    if (known[f] == PackedStrings::kUnknownForm) {
      Check(!(both_share && h.interned.count(std::string(other.Form(f)))));
    } else {
      Check(both_share && known[f] < h.list.forms() && h.list.Form(known[f]) == other.Form(f));
    }
  }
  // A part of the forms alone, as a thread of several asks.
  if (known.size() >= 2) {
    std::vector<std::uint32_t> part(known.size() / 2);
    h.list.KnownForms(other, 1, 1 + part.size(), part.data());
    for (std::size_t i = 0; i < part.size(); ++i) Check(part[i] == known[1 + i]);
  }
  return known;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  Held held[3];
  for (std::size_t op = 0; op < kMaxOperations && !in.empty(); ++op) {
    const std::uint8_t kind = in.Byte();
    Held& h = held[in.Byte() % 3];
    Held& other = held[(&h - held + 1 + in.Byte() % 2) % 3];
    if (h.model.size() + other.model.size() > kMaxItems) break;
    switch (kind % 14) {
      case 0: {
        const std::string item = in.Item();
        h.list.PushBack(item);
        h.model.push_back(item);
        break;
      }
      case 1:
      case 2: {
        const std::string item = in.Item();
        h.list.PushBackInterned(item);
        h.Interned(item);
        break;
      }
      case 3: {  // a repeat of an item the list holds
        if (h.model.empty()) break;
        const std::string item = h.model[in.Byte() * 256u % h.model.size()];
        h.list.PushBackInterned(item);
        h.Interned(item);
        break;
      }
      case 4: {  // a batch, each item in a string of its own
        std::vector<std::string> items(in.Byte() % 80);
        for (std::string& s : items) s = in.Item();
        const std::vector<std::string_view> views(items.begin(), items.end());
        h.list.PushBackInterned(views.data(), views.size());
        for (const std::string& s : items) h.Interned(s);
        break;
      }
      case 5: {  // a batch of views into one buffer, read around them
        std::string text;
        const std::size_t count = in.Byte() % 80;
        std::vector<std::pair<std::size_t, std::size_t>> places;
        for (std::size_t i = 0; i < count; ++i) {
          text += std::string(in.Byte() % 3, ' ');
          const std::string item = in.Item();
          places.emplace_back(text.size(), item.size());
          text += item;
        }
        // Exactly as long as the text: a read past its end is caught.
        const std::vector<char> source(text.begin(), text.end());
        std::vector<std::string_view> views;
        for (const auto& [at, length] : places) views.emplace_back(source.data() + at, length);
        h.list.PushBackInterned(std::string_view(source.data(), source.size()), views.data(),
                                views.size());
        for (std::string_view v : views) h.Interned(v);
        break;
      }
      case 6: {  // thousands of distinct items: the list may stop looking
        // Past the first look at 16K items now and then, mostly fewer.
        const std::uint8_t many = in.Byte();
        const std::size_t count = many == 255 ? kMayStopFrom + 200 : 100 + many * 8u;
        std::vector<std::string> items(count);
        const std::uint8_t seed = in.Byte();
        for (std::size_t i = 0; i < count; ++i)
          items[i] = std::to_string(i) + "_distinta" + std::to_string(seed);
        const std::vector<std::string_view> views(items.begin(), items.end());
        h.list.PushBackInterned(views.data(), views.size());
        for (const std::string& s : items) h.Interned(s);
        break;
      }
      case 7:
        h.list.StopInterning();
        h.Stopped();
        break;
      case 8:
        if (in.Byte() % 2 == 0) {
          h.list.Reserve(in.Byte() * 10u, in.Byte() * 40u);
        } else {
          h.list.ReserveInterned(in.Byte() * 10u, in.Byte() * 40u);
        }
        break;
      case 9: {  // a copy appended
        Known(h, other.list);
        h.list.Append(other.list);
        h.model.insert(h.model.end(), other.model.begin(), other.model.end());
        h.MayHaveStopped();
        break;
      }
      case 10: {  // the other appended and emptied, with or without the known forms
        std::vector<std::uint32_t> known = Known(h, other.list);
        if (in.Byte() % 2 == 0) known.clear();
        h.list.AppendAndEmpty(std::move(other.list), std::move(known));
        h.model.insert(h.model.end(), other.model.begin(), other.model.end());
        h.MayHaveStopped();
        Check(other.list.empty() && other.list.byte_size() == 0);
        other.Reset();
        break;
      }
      case 11: {  // the other's runs appended last first
        std::vector<std::size_t> run_starts{0};
        const std::size_t runs = in.Byte() % 6;
        for (std::size_t r = 0; r < runs; ++r) {
          const std::size_t left = other.model.size() - run_starts.back();
          run_starts.push_back(run_starts.back() + (left == 0 ? 0 : in.Byte() % (left + 1)));
        }
        std::vector<std::uint32_t> known = Known(h, other.list);
        if (in.Byte() % 2 == 0) known.clear();
        h.list.AppendRunsLastFirstAndEmpty(std::move(other.list), run_starts, std::move(known));
        for (std::size_t r = run_starts.size(); r-- > 0;) {
          const std::size_t end =
              r + 1 < run_starts.size() ? run_starts[r + 1] : other.model.size();
          h.model.insert(h.model.end(), other.model.begin() + static_cast<long>(run_starts[r]),
                         other.model.begin() + static_cast<long>(end));
        }
        h.MayHaveStopped();
        Check(other.list.empty());
        other.Reset();
        break;
      }
      case 12: {  // filled on Fillers, stretch by stretch, in any order
        std::vector<std::string> items(in.Byte() % 60);
        for (std::string& s : items) s = in.Item();
        const std::size_t stretches = 1 + in.Byte() % 4;
        h.Reset();
        std::size_t bytes = 0;
        for (const std::string& s : items) bytes += s.size();
        h.list.ResizeToFill(items.size(), bytes);
        // Stretch k holds items [k * n / stretches, (k + 1) * n / stretches).
        std::vector<std::size_t> first_item, first_byte;
        for (std::size_t k = 0, at = 0, byte = 0; k <= stretches; ++k) {
          const std::size_t to = k * items.size() / stretches;
          for (; at < to; ++at) byte += items[at].size();
          first_item.push_back(to);
          first_byte.push_back(byte);
        }
        const bool backwards = in.Byte() % 2 == 0;
        for (std::size_t j = 0; j < stretches; ++j) {
          const std::size_t k = backwards ? stretches - 1 - j : j;
          PackedStrings::Filler filler =
              h.list.StretchFiller(first_item[k], first_byte[k], first_byte[k + 1]);
          for (std::size_t i = first_item[k]; i < first_item[k + 1]; ++i) {
            // One byte too many is refused, the stretch left as it was.
            if (i + 1 == first_item[k + 1] && in.Byte() % 4 == 0) {
              bool refused = false;
              try {
                filler.Put(items[i] + "!");
              } catch (const std::length_error&) {
                refused = true;
              }
              Check(refused);
            }
            filler.Put(items[i]);
          }
        }
        h.model = items;
        break;
      }
      default: {  // copies read as their list
        const PackedStrings copy = h.list;
        Check(copy == h.list);
        PackedStrings assigned;
        assigned = copy;
        Check(assigned.ToVector() == h.model);
        break;
      }
    }
    // Every change to a short list; a long one now and then, as its checks
    // take as long as it.
    const bool last = op + 1 == kMaxOperations || in.empty();
    for (const Held* checked : {&h, &other}) {
      if (checked->model.size() < kCheckAlways || op % 32 == 0 || last) CheckHeld(*checked);
    }
  }
  return 0;
}
