#include "containers/packed_strings.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "containers/batched_lookup.h"

namespace containers {

namespace {

// Whether a list of `items` items in `forms` forms should stop looking for
// equal items: from 16K items on, when nine in ten differ, and from 64K on,
// when half of them do. The index would then cost more memory than sharing
// saves, and growing it more time than a plain list takes to fill. Prose
// repeats far more, even in its first pages.
bool MostlyDiffer(std::size_t items, std::size_t forms) {
  constexpr std::size_t kFirstLook = std::size_t{1} << 14;
  constexpr std::size_t kSecondLook = std::size_t{1} << 16;
  return (items >= kFirstLook && forms * 10 > items * 9) ||
         (items >= kSecondLook && forms * 2 > items);
}

// The start of a list's only run, for appending a list as it is.
constexpr std::size_t kWholeList[] = {0};

}  // namespace

// ---- Adding items -----------------------------------------------------------

void PackedStrings::PushBackForm(std::string_view item) {
  // Form numbers fit 32 bits, with room for the index's empty mark.
  if (ends_.size() >= UINT32_MAX - 1) throw std::bad_alloc();
  ids_.ReserveToFill(ids_.size() + 1);
  AddForm(item);
  ids_.AddWritten(static_cast<std::uint32_t>(ends_.size() - 1));
  item_bytes_ += item.size();
}

void PackedStrings::PushBackInterned(std::string_view item) { PushBackInterned(&item, 1); }

void PackedStrings::PushBackInterned(std::string_view source, const std::string_view* items,
                                     std::size_t n) {
  if (!interning_stopped_ && !shares_) ShareForms();
  if (!interning_stopped_ && !index_.started()) index_.Start();
  std::size_t taken = 0;
  if (!interning_stopped_) {
    // Items starting at least eight bytes before the end of `source`.
    const char* const last_in_place =
        source.size() >= 8 ? source.data() + source.size() - 8 : nullptr;
    const auto prepare = [&](std::size_t first, std::size_t count, FormIndex::Sketch * sketches)
        __attribute__((always_inline)) {
      for (std::size_t i = 0; i < count; ++i) {
        const std::string_view item = items[first + i];
        sketches[i] = last_in_place != nullptr && item.data() <= last_in_place
                          ? FormIndex::SketchInPlace(item)
                          : FormIndex::SketchOf(item);
        index_.Fetch(sketches[i]);
      }
    };
    const auto take = [&](std::size_t first, std::size_t count, const FormIndex::Sketch* sketches)
        __attribute__((always_inline)) {
      // Room for the batch's numbers first: a form found, the common case,
      // is then written without a call.
      ids_.ReserveToFill(ids_.size() + count);
      for (std::size_t i = 0; i < count; ++i) {
        const std::string_view item = items[first + i];
        if (interning_stopped_) [[unlikely]] {
          PushBack(item);
          continue;
        }
        const FormIndex::Slot slot = index_.Find(item, sketches[i], Forms());
        if (!slot.empty()) {
          ids_.AddWritten(slot.form());
          item_bytes_ += item.size();
        } else {
          AddInterned(item, sketches[i], slot);
        }
      }
      return !interning_stopped_;
    };
    taken = TakeInBatches<FormIndex::Sketch>(n, prepare, take);
  }
  for (std::size_t i = taken; i < n; ++i) PushBack(items[i]);
}

void PackedStrings::AddInterned(std::string_view item, const FormIndex::Sketch& sketch,
                                FormIndex::Slot slot) {
  PushBackForm(item);
  index_.Add(slot, sketch, static_cast<std::uint32_t>(forms() - 1));
  if (MostlyDiffer(ids_.size(), forms())) {
    const std::size_t items = items_to_reserve_, bytes = bytes_to_reserve_;
    StopInterning();
    // The items to come will mostly take forms of their own: the room
    // kept for them is made now. It only spares moves; without it the list
    // grows as it fills.
    try {
      Reserve(items, bytes);
    } catch (const std::bad_alloc&) {
    }
  } else {
    index_.GrowIfFull(Forms());
  }
}

void PackedStrings::ShareForms() {
  const std::size_t n = ends_.size();
  ids_.ReserveToFill(n);
  for (std::size_t i = 0; i < n; ++i) ids_.data()[i] = static_cast<std::uint32_t>(i);
  ids_.CountWritten(n - ids_.size());
  item_bytes_ = bytes_.size();
  shares_ = true;
}

void PackedStrings::ReserveInterned(std::size_t items, std::size_t bytes) {
  if (interning_stopped_) {
    Reserve(items, bytes);
    return;
  }
  ids_.Reserve(items);
  items_to_reserve_ = std::max(items_to_reserve_, items);
  bytes_to_reserve_ = std::max(bytes_to_reserve_, bytes);
}

void PackedStrings::StopInterning() {
  items_to_reserve_ = 0;
  bytes_to_reserve_ = 0;
  index_.Clear();
  interning_stopped_ = true;
  // No item shares its form: the numbers say nothing the ends do not.
  if (forms() == ids_.size()) {
    ids_ = RawBuffer<std::uint32_t>();
    shares_ = false;
  }
}

// ---- Filling on several threads ---------------------------------------------

void PackedStrings::ResizeToFill(std::size_t items, std::size_t bytes) {
  if (!empty() || shares_) throw std::logic_error("ResizeToFill on a list in use");
  if (bytes > kMaxBytes) throw std::bad_alloc();
  // Eight bytes of slack past the last item, as AddForm keeps.
  bytes_.Reserve(bytes + 8);
  bytes_.ResizeForWriters(bytes);
  ends_.ResizeForWriters(items);
}

// ---- Joining lists ----------------------------------------------------------

void PackedStrings::KnownForms(const PackedStrings& other, std::size_t first, std::size_t last,
                               std::uint32_t* known) const {
  if (!index_.started() || !shares_ || !other.shares_) {
    std::fill(known, known + (last - first), kUnknownForm);
    return;
  }
  const auto prepare = [&](std::size_t at, std::size_t count, FormIndex::Sketch * sketches)
      __attribute__((always_inline)) {
    for (std::size_t i = 0; i < count; ++i) {
      sketches[i] = FormIndex::SketchOf(other.Form(first + at + i));
      index_.Fetch(sketches[i]);
    }
  };
  const auto take = [&](std::size_t at, std::size_t count, const FormIndex::Sketch* sketches)
      __attribute__((always_inline)) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::string_view form = other.Form(first + at + i);
      const FormIndex::Slot slot = index_.Find(form, sketches[i], Forms());
      known[at + i] = slot.empty() ? kUnknownForm : slot.form();
    }
    return true;
  };
  TakeInBatches<FormIndex::Sketch>(last - first, prepare, take);
}

void PackedStrings::Append(const PackedStrings& other) {
  AppendForms(other, kWholeList, /*release=*/false);
}

void PackedStrings::AppendAndEmpty(PackedStrings&& other, std::vector<std::uint32_t> known) {
  AppendRunsLastFirstAndEmpty(std::move(other), kWholeList, std::move(known));
}

void PackedStrings::AppendRunsLastFirstAndEmpty(PackedStrings&& other,
                                                std::span<const std::size_t> run_starts,
                                                std::vector<std::uint32_t> known) {
  // The other list's index is not copied: it goes first.
  other.StopInterning();
  AppendForms(other, run_starts, /*release=*/true, std::move(known));
  other = PackedStrings();
}

// ---- Reading ----------------------------------------------------------------

std::size_t PackedStrings::ByteSize(std::size_t first, std::size_t last) const {
  if (first >= last) return 0;
  if (!shares_) return ends_.data()[last - 1] - (first == 0 ? 0 : ends_.data()[first - 1]);
  // The whole list's, kept as it grows: a copy of a whole long list asks for
  // it first, and summing millions of sizes would hold it up.
  if (first == 0 && last == size()) return item_bytes_;
  std::size_t bytes = 0;
  for (std::size_t i = first; i < last; ++i) bytes += (*this)[i].size();
  return bytes;
}

std::vector<std::string> PackedStrings::ToVector() const {
  std::vector<std::string> out;
  out.reserve(size());
  for (std::size_t i = 0; i < size(); ++i) out.emplace_back((*this)[i]);
  return out;
}

bool operator==(const PackedStrings& a, const PackedStrings& b) {
  if (a.size() != b.size() || a.byte_size() != b.byte_size()) return false;
  if (!a.shares_ && !b.shares_) {
    return std::equal(a.ends_.data(), a.ends_.data() + a.size(), b.ends_.data()) &&
           std::equal(a.bytes_.data(), a.bytes_.data() + a.byte_size(), b.bytes_.data());
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace containers
