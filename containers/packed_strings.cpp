#include "containers/packed_strings.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "containers/byte_loads.h"

namespace containers {

template <class T>
RawBuffer<T>& RawBuffer<T>::operator=(const RawBuffer& other) {
  if (this == &other) return *this;
  size_ = 0;
  Reserve(other.size_);
  if (other.size_ != 0) std::memcpy(data(), other.data(), other.size_ * sizeof(T));
  size_ = other.size_;
  return *this;
}

template <class T>
void RawBuffer<T>::Grow(std::size_t n) {
  if (n > static_cast<std::size_t>(-1) / sizeof(T) / 2) throw std::bad_alloc();
  if (block_.size() != 0) n = std::max(n, block_.size() * 2);
  memory::BigArray<T> grown(n);
  if (size_ != 0) std::memcpy(grown.begin(), data(), size_ * sizeof(T));
  block_ = std::move(grown);
  ready_ = size_;
}

template <class T>
void RawBuffer<T>::PrepareToFill(std::size_t n) {
  Reserve(n);
  // A few huge pages ahead at a time: at most that much is made present and
  // left unused when the list stops growing.
  constexpr std::size_t kAheadBytes = std::size_t{2} << 20;
  const std::size_t ready = std::min(block_.size(), n + kAheadBytes / sizeof(T));
  if (ready > ready_) memory::Populate(data() + ready_, (ready - ready_) * sizeof(T));
  ready_ = ready;
}

template class RawBuffer<char>;
template class RawBuffer<std::uint32_t>;
template class RawBuffer<std::uint64_t>;

namespace {

// The first eight bytes of `s`, zero-padded.
std::uint64_t Head(std::string_view s) {
  return s.size() >= 8 ? Load8(s.data()) : LoadPartial(s.data(), s.size());
}

// A hash of the bytes as they are, from their head and tail: one mix for
// each eight bytes.
std::uint64_t HashBytes(std::string_view s, std::uint64_t head, std::uint64_t tail) {
  std::uint64_t h = Mix(s.size(), head);
  // The bytes between the first eight and the last eight, which few words
  // have.
  if (s.size() > 16) [[unlikely]] {
    for (std::size_t i = 8; i + 8 < s.size(); i += 8) h = Mix(h, Load8(s.data() + i));
  }
  return Mix(h, tail);
}

// kLowBytes[k]: the low k bytes of a word set.
constexpr std::array<std::uint64_t, 9> kLowBytes = {0,
                                                    0xFF,
                                                    0xFFFF,
                                                    0xFF'FFFF,
                                                    0xFFFF'FFFF,
                                                    0xFF'FFFF'FFFF,
                                                    0xFFFF'FFFF'FFFF,
                                                    0xFF'FFFF'FFFF'FFFF,
                                                    ~std::uint64_t{0}};

// The index grows beyond seven tenths full.
bool IndexTooFull(std::size_t forms, std::size_t slots) { return forms * 10 > slots * 7; }
constexpr std::size_t kMinIndex = 1024;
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

}  // namespace

void PackedStrings::PushBackForm(std::string_view item) {
  // Form numbers fit 32 bits, with room for the index's empty mark.
  if (ends_.size() >= UINT32_MAX - 1) throw std::bad_alloc();
  ids_.ReserveToFill(ids_.size() + 1);
  AddForm(item);
  ids_.data()[ids_.size_++] = static_cast<std::uint32_t>(ends_.size() - 1);
  item_bytes_ += item.size();
}

inline PackedStrings::Sketch PackedStrings::SketchOf(std::string_view item) {
  const std::uint64_t head = Head(item);
  const std::uint64_t tail = item.size() > 8 ? Load8(item.data() + item.size() - 8) : 0;
  return {head, tail, HashBytes(item, head, tail)};
}

inline PackedStrings::Sketch PackedStrings::SketchInPlace(std::string_view item) {
  // The same words, loaded whole and masked: no branch on the item's
  // length, which in prose no branch predictor foresees.
  const std::size_t n = item.size();
  const std::uint64_t head = Load8(item.data()) & kLowBytes[std::min<std::size_t>(n, 8)];
  // All ones for an item of more than eight bytes, else zero: written as a
  // condition, the tail became a branch on the length after all (the
  // compiler's choice), and isolating prose took 7 to 16% longer.
  const std::size_t longer = std::size_t{0} - static_cast<std::size_t>(n > 8);
  const std::uint64_t tail = Load8(item.data() + ((n - 8) & longer)) & longer;
  return {head, tail, HashBytes(item, head, tail)};
}

void PackedStrings::PushBackInterned(std::string_view item) { PushBackInterned(&item, 1); }

void PackedStrings::PushBackInterned(std::string_view source, const std::string_view* items,
                                     std::size_t n) {
  if (!interning_stopped_ && !shares_) ShareForms();
  if (!interning_stopped_ && index_.size() == 0) index_ = EmptyIndex(kMinIndex);
  // Items starting at least eight bytes before the end of `source`.
  const char* const last_in_place =
      source.size() >= 8 ? source.data() + source.size() - 8 : nullptr;
  // The slots of a batch are fetched at once, a batch ahead of their use: on
  // a long list the index outgrows the caches, and one slot fetched after the
  // other would each keep the word waiting.
  constexpr std::size_t kBatch = 32;
  Sketch sketches[2][kBatch];
  const auto sketch_batch = [&](std::size_t at, Sketch* batch) {
    const std::size_t count = std::min(kBatch, n - at);
    for (std::size_t i = 0; i < count; ++i) {
      const std::string_view item = items[at + i];
      batch[i] = last_in_place != nullptr && item.data() <= last_in_place ? SketchInPlace(item)
                                                                          : SketchOf(item);
      FetchAhead(index_.data() + kSlotWords * (batch[i].hash & (index_.size() / kSlotWords - 1)));
    }
  };
  if (!interning_stopped_ && n > 0) sketch_batch(0, sketches[0]);
  for (std::size_t at = 0, k = 0; at < n; at += kBatch, k ^= 1) {
    const std::size_t count = std::min(kBatch, n - at);
    if (interning_stopped_) {
      for (std::size_t i = 0; i < count; ++i) PushBack(items[at + i]);
      continue;
    }
    if (at + kBatch < n) sketch_batch(at + kBatch, sketches[k ^ 1]);
    const Sketch* const batch = sketches[k];
    // Room for the batch's numbers first: a form found, the common case, is
    // then written without a call.
    ids_.ReserveToFill(ids_.size() + count);
    for (std::size_t i = 0; i < count; ++i) {
      const std::string_view item = items[at + i];
      if (interning_stopped_) [[unlikely]] {
        PushBack(item);
        continue;
      }
      const std::uint64_t check = CheckOf(item, batch[i]);
      std::uint64_t* const slot = FindSlot(item, batch[i], check);
      if (slot[2] != kNoSlot) {
        ids_.data()[ids_.size_++] = static_cast<std::uint32_t>(slot[2]);
        item_bytes_ += item.size();
      } else {
        AddInterned(item, batch[i], check, slot);
      }
    }
  }
}

inline std::uint64_t PackedStrings::CheckOf(std::string_view item, const Sketch& sketch) {
  // The length stops at 254, so that no check is all ones: an empty slot
  // matches no item.
  return (sketch.hash >> 40 << 8 | std::min<std::size_t>(item.size(), 254)) << 32;
}

inline std::uint64_t* PackedStrings::FindSlot(std::string_view item, const Sketch& sketch,
                                              std::uint64_t check) const {
  const std::size_t n = item.size();
  const std::size_t mask = index_.size() / kSlotWords - 1;
  for (std::size_t slot = sketch.hash & mask;; slot = (slot + 1) & mask) {
    std::uint64_t* const s = index_.data() + kSlotWords * slot;
    // Equal up to sixteen bytes, tested at once; a longer word is compared
    // in the middle too.
    const auto form = static_cast<std::uint32_t>(s[2]);
    if (((s[0] ^ sketch.head) | (s[1] ^ sketch.tail) | ((s[2] ^ check) >> 32)) == 0 &&
        (n <= 16 || (Form(form).size() == n &&
                     std::memcmp(Form(form).data() + 8, item.data() + 8, n - 16) == 0))) {
      return s;
    }
    if (s[2] == kNoSlot) return s;
  }
}

void PackedStrings::AddInterned(std::string_view item, const Sketch& sketch, std::uint64_t check,
                                std::uint64_t* slot) {
  PushBackForm(item);
  slot[0] = sketch.head;
  slot[1] = sketch.tail;
  slot[2] = check | (forms() - 1);
  ++indexed_;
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
  } else if (IndexTooFull(indexed_, index_.size() / kSlotWords)) {
    GrowIndex();
  }
}

void PackedStrings::ShareForms() {
  const std::size_t n = ends_.size();
  ids_.ReserveToFill(n);
  for (std::size_t i = 0; i < n; ++i) ids_.data()[i] = static_cast<std::uint32_t>(i);
  ids_.size_ = n;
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
  index_ = RawBuffer<std::uint64_t>();
  indexed_ = 0;
  interning_stopped_ = true;
  // No item shares its form: the numbers say nothing the ends do not.
  if (forms() == ids_.size()) {
    ids_ = RawBuffer<std::uint32_t>();
    shares_ = false;
  }
}

RawBuffer<std::uint64_t> PackedStrings::EmptyIndex(std::size_t slots) {
  RawBuffer<std::uint64_t> index;
  index.Reserve(kSlotWords * slots);
  // Every slot's last word kNoSlot.
  std::memset(index.data(), 0xFF, kSlotWords * slots * sizeof(std::uint64_t));
  index.size_ = kSlotWords * slots;
  return index;
}

void PackedStrings::GrowIndex() {
  const std::size_t slots = index_.size() / kSlotWords;
  RawBuffer<std::uint64_t> grown = EmptyIndex(2 * slots);
  const std::size_t mask = 2 * slots - 1;
  for (std::size_t k = 0; k < slots; ++k) {
    const std::uint64_t* const s = index_.data() + kSlotWords * k;
    if (s[2] == kNoSlot) continue;
    std::size_t slot = SketchOf(Form(static_cast<std::uint32_t>(s[2]))).hash & mask;
    while (grown.data()[kSlotWords * slot + 2] != kNoSlot) slot = (slot + 1) & mask;
    std::memcpy(grown.data() + kSlotWords * slot, s, kSlotWords * sizeof(std::uint64_t));
  }
  index_ = std::move(grown);
}

void PackedStrings::KnownForms(const PackedStrings& other, std::size_t first, std::size_t last,
                               std::uint32_t* known) const {
  if (index_.size() == 0 || !shares_ || !other.shares_) {
    std::fill(known, known + (last - first), kUnknownForm);
    return;
  }
  // A batch of slots fetched ahead, as PushBackInterned does.
  constexpr std::size_t kBatch = 32;
  Sketch sketches[kBatch];
  const std::size_t mask = index_.size() / kSlotWords - 1;
  for (std::size_t at = first; at < last; at += kBatch) {
    const std::size_t count = std::min(kBatch, last - at);
    for (std::size_t i = 0; i < count; ++i) {
      sketches[i] = SketchOf(other.Form(at + i));
      FetchAhead(index_.data() + kSlotWords * (sketches[i].hash & mask));
    }
    for (std::size_t i = 0; i < count; ++i) {
      const std::string_view form = other.Form(at + i);
      const std::uint64_t* const slot = FindSlot(form, sketches[i], CheckOf(form, sketches[i]));
      known[at + i - first] =
          slot[2] == kNoSlot ? kUnknownForm : static_cast<std::uint32_t>(slot[2]);
    }
  }
}

void PackedStrings::AppendForms(const PackedStrings& other, std::span<const std::size_t> run_starts,
                                bool release, std::vector<std::uint32_t> known) {
  // Copied a stretch at a time; when asked, each stretch's pages are given
  // back once copied, so that the memory held grows by one stretch, not by
  // the whole of `other`. Only whole pages are given back: a page that a run
  // shares with the run before it stays until that one is copied.
  constexpr std::size_t kStretch = std::size_t{4} << 20;
  constexpr std::size_t kNumbersStretch = kStretch / sizeof(std::uint32_t);
  const auto give_back = [release](const void* begin, const void* end) {
    if (release) {
      memory::ReleasePages(const_cast<void*>(begin),
                           static_cast<std::size_t>(static_cast<const char*>(end) -
                                                    static_cast<const char*>(begin)));
    }
  };
  const bool share = shares_ || other.shares_;
  if (other.bytes_.size() > kMaxBytes - bytes_.size() ||
      (share && forms() + other.forms() >= UINT32_MAX - 1))
    throw std::bad_alloc();
  // All the room first: a failure leaves this list as it was.
  bytes_.Reserve(bytes_.size() + other.bytes_.size() + 8);
  ends_.Reserve(ends_.size() + other.ends_.size());
  if (share) ids_.Reserve(size() + other.size());
  // Other's forms numbered anew, where its runs change order or this list
  // knows some of them already (below).
  const bool merge = shares_ && other.shares_ && known.size() == other.forms();
  std::vector<std::uint32_t> renumbered;
  if (merge) {
    renumbered = std::move(known);
  } else if (other.shares_ && run_starts.size() != 1) {
    renumbered.assign(other.forms(), kUnknownForm);
  }
  if (share && !shares_) ShareForms();

  // Appends other's forms [first, last), their bytes, then their ends.
  const auto copy_forms = [&](std::size_t first, std::size_t last) {
    const std::size_t begin = first == 0 ? 0 : other.ends_.data()[first - 1];
    const std::size_t end = last == 0 ? 0 : other.ends_.data()[last - 1];
    // What turns an end in `other` into one here; it wraps around where
    // this list holds fewer bytes than precede the first form in `other`,
    // and the sums come out right all the same.
    const auto shift = static_cast<std::uint32_t>(bytes_.size() - begin);
    char* const bytes = bytes_.data() + bytes_.size();
    for (std::size_t from = begin; from < end; from += kStretch) {
      const std::size_t n = std::min(kStretch, end - from);
      memory::Populate(bytes + (from - begin), n);
      std::memcpy(bytes + (from - begin), other.bytes_.data() + from, n);
      give_back(other.bytes_.data() + begin, other.bytes_.data() + from + n);
    }
    bytes_.size_ += end - begin;
    std::uint32_t* const ends = ends_.data() + ends_.size();
    for (std::size_t from = first; from < last; from += kNumbersStretch) {
      const std::size_t to = std::min(from + kNumbersStretch, last);
      memory::Populate(ends + (from - first), (to - from) * sizeof(std::uint32_t));
      for (std::size_t i = from; i < to; ++i) ends[i - first] = shift + other.ends_.data()[i];
      give_back(other.ends_.data() + first, other.ends_.data() + to);
    }
    ends_.size_ += last - first;
  };
  // Run r holds other's items [run_starts[r], run_end(r)).
  const auto run_end = [&](std::size_t r) {
    return r + 1 < run_starts.size() ? run_starts[r + 1] : other.size();
  };

  // Runs being taken last first, all of other's items from a run's first on
  // are copied once the run is: this gives their pages back. A run may take
  // less than a huge page, and giving back only its own would give none.
  const auto give_back_from = [&](std::size_t first) {
    if (other.shares_) {
      give_back(other.ids_.data() + first, other.ids_.data() + other.size());
    } else {
      give_back(other.bytes_.data() + (first == 0 ? 0 : other.ends_.data()[first - 1]),
                other.bytes_.data() + other.bytes_.size());
      give_back(other.ends_.data() + first, other.ends_.data() + other.forms());
    }
  };

  const auto base = static_cast<std::uint32_t>(forms());
  // Writes the numbers of items [first, last) of `other`, as `number` tells
  // them, after this list's.
  const auto add_numbers = [&](std::size_t first, std::size_t last, const auto& number) {
    for (std::size_t from = first; from < last; from += kNumbersStretch) {
      const std::size_t to = std::min(from + kNumbersStretch, last);
      std::uint32_t* const ids = ids_.data() + ids_.size();
      memory::Populate(ids, (to - from) * sizeof(std::uint32_t));
      for (std::size_t i = from; i < to; ++i) ids[i - from] = number(i);
      if (other.shares_) give_back(other.ids_.data() + first, other.ids_.data() + to);
      ids_.size_ += to - from;
    }
  };
  if (!other.shares_) {
    // Each of other's items is a form of its own. They go over run by run,
    // and so stay numbered in the order of the items: a list that stops
    // looking for equal forms keeps its items plainly again only then.
    for (std::size_t r = run_starts.size(); r-- > 0;) {
      copy_forms(run_starts[r], run_end(r));
      give_back_from(run_starts[r]);
    }
    if (!share) return;
    add_numbers(0, other.size(),
                [base](std::size_t i) { return base + static_cast<std::uint32_t>(i); });
  } else if (run_starts.size() == 1 && !merge) {
    copy_forms(0, other.forms());
    add_numbers(0, other.size(), [&](std::size_t i) { return base + other.ids_.data()[i]; });
  } else {
    // Other's forms are numbered anew as the items come in their new order,
    // each copied when its first item comes, unless this list knows it: the
    // forms stay numbered in the order their first items came, and the
    // ordering, which visits them in that order, reads their bytes from one
    // end to the other.
    memory::Populate(bytes_.data() + bytes_.size(), other.bytes_.size());
    memory::Populate(ends_.data() + ends_.size(), other.forms() * sizeof(std::uint32_t));
    for (std::size_t r = run_starts.size(); r-- > 0;) {
      add_numbers(run_starts[r], run_end(r), [&](std::size_t i) {
        std::uint32_t& number = renumbered[other.ids_.data()[i]];
        if (number == kUnknownForm) [[unlikely]] {
          const std::string_view form = other.Form(other.ids_.data()[i]);
          std::memcpy(bytes_.data() + bytes_.size(), form.data(), form.size());
          bytes_.size_ += form.size();
          ends_.data()[ends_.size_++] = static_cast<std::uint32_t>(bytes_.size());
          number = static_cast<std::uint32_t>(ends_.size() - 1);
        }
        return number;
      });
      give_back_from(run_starts[r]);
    }
  }
  item_bytes_ += other.byte_size();
}

namespace {
// The start of a list's only run, for appending a list as it is.
constexpr std::size_t kWholeList[] = {0};
}  // namespace

void PackedStrings::ResizeToFill(std::size_t items, std::size_t bytes) {
  if (!empty() || shares_) throw std::logic_error("ResizeToFill on a list in use");
  if (bytes > kMaxBytes) throw std::bad_alloc();
  // Eight bytes of slack past the last item, as AddForm keeps.
  bytes_.Reserve(bytes + 8);
  ends_.Reserve(items);
  bytes_.size_ = bytes;
  ends_.size_ = items;
  // Present once the Fillers have written them.
  bytes_.ready_ = std::max(bytes_.ready_, bytes);
  ends_.ready_ = std::max(ends_.ready_, items);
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

std::size_t PackedStrings::ByteSize(std::size_t first, std::size_t last) const {
  if (first >= last) return 0;
  if (!shares_) return ends_.data()[last - 1] - (first == 0 ? 0 : ends_.data()[first - 1]);
  // The whole list's, kept as it grows: copying all of a list of 80 million
  // words asks for it first, and summing them took the window 80 ms.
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
