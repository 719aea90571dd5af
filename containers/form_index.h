// FormIndex: a hash index over the forms of a list of byte strings (each
// distinct run of bytes the list keeps once, numbered from 0), that finds the
// form equal to a given string, or the place where a new one goes.
//
// The index holds numbers of forms, not their bytes: the forms stay in their
// list, which hands them to each call that needs to read one (FormsView).
// Its slots keep enough of each form (its first and last eight bytes, its
// length and bits of its hash) to tell most strings up to sixteen bytes
// equal or not without reading the form at all; only longer ones read it.
// It never removes a form, and grows by the house's load rule
// (containers/open_addressing.h).
//
// Not for: deciding which strings to index (its owner does), or keeping the
// forms (its owner does). Lookups only read, so several threads may look up
// at once while no one adds.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "containers/byte_loads.h"
#include "containers/open_addressing.h"
#include "containers/raw_buffer.h"

namespace containers {

// Where a list's forms lie: their bytes back to back, and where each ends.
struct FormsView {
  const char* bytes;
  const std::uint32_t* ends;
  std::string_view operator[](std::size_t f) const {
    const std::size_t begin = f == 0 ? 0 : ends[f - 1];
    return std::string_view(bytes + begin, ends[f] - begin);
  }
};

class FormIndex {
 public:
  // What the index knows a string by: its first eight bytes, zero-padded;
  // its last eight if it is longer (else zero); and a hash of its bytes.
  struct Sketch {
    std::uint64_t head;
    std::uint64_t tail;
    std::uint64_t hash;
  };
  static Sketch SketchOf(std::string_view item);
  // The same for a string whose first eight bytes may be read, and its last
  // eight where it is longer, even past its end: faster, as no branch on its
  // length is taken.
  static Sketch SketchInPlace(std::string_view item);

  // A slot of the index: the one that holds a string's form, or the empty
  // one where that form would go. Valid until the index next changes.
  class Slot {
   public:
    bool empty() const { return words_[2] == kNoForm; }
    std::uint32_t form() const { return static_cast<std::uint32_t>(words_[2]); }

   private:
    friend class FormIndex;
    std::uint64_t* words_;
    std::uint64_t check_;  // the string's, to write if a form goes here
  };

  // An index not started holds no slots and answers no lookups.
  bool started() const { return slots_.size() != 0; }
  // Starts an empty index, of the smallest size.
  void Start();
  // Frees every slot; the index is as if never started.
  void Clear();

  // Starts fetching the slot where a lookup of `sketch` begins, for a lookup
  // soon after (see containers/batched_lookup.h).
  void Fetch(const Sketch& sketch) const { FetchAhead(SlotWords(sketch.hash & mask())); }
  // The slot of `item`, whose sketch is given, among `forms`.
  Slot Find(std::string_view item, const Sketch& sketch, FormsView forms) const;
  // Names form `form`, equal to the string whose sketch is given, in `slot`,
  // the empty slot Find answered for it.
  void Add(Slot slot, const Sketch& sketch, std::uint32_t form);
  // Grows when the load rule says so: every form moves to a slot of a table
  // twice as large. `forms` are those the index names.
  void GrowIfFull(FormsView forms) {
    if (TableTooFull(indexed_, slot_count())) Grow(forms);
  }

  // ---- Implementation details ----------------------------------------------
 private:
  // Slot k is four words from slots_[4k]: the form's head and tail (Sketch);
  // its number below a check (high bits of the hash, and the length up to
  // 254), or kNoForm; and a fourth word unused, so that no slot straddles two
  // cache lines. Empty slots are all ones; no check is, so an empty slot
  // matches no string.
  static constexpr std::size_t kSlotWords = 4;
  static constexpr std::uint64_t kNoForm = ~std::uint64_t{0};
  static constexpr std::size_t kMinSlots = 1024;

  static std::uint64_t CheckOf(std::string_view item, const Sketch& sketch) {
    return (sketch.hash >> 40 << 8 | std::min<std::size_t>(item.size(), 254)) << 32;
  }
  std::size_t slot_count() const { return slots_.size() / kSlotWords; }
  std::size_t mask() const { return slot_count() - 1; }
  std::uint64_t* SlotWords(std::size_t k) const { return slots_.data() + kSlotWords * k; }
  static Slot SlotAt(std::uint64_t* words, std::uint64_t check) {
    Slot slot;
    slot.words_ = words;
    slot.check_ = check;
    return slot;
  }
  [[gnu::noinline]] void Grow(FormsView forms);

  RawBuffer<std::uint64_t> slots_;  // on huge pages once large
  std::size_t indexed_ = 0;
};

namespace form_index_internal {

// The first eight bytes of `s`, zero-padded.
inline std::uint64_t Head(std::string_view s) {
  return s.size() >= 8 ? Load8(s.data()) : LoadPartial(s.data(), s.size());
}

// A hash of the bytes as they are, from their head and tail: one mix for
// each eight bytes.
inline std::uint64_t HashBytes(std::string_view s, std::uint64_t head, std::uint64_t tail) {
  std::uint64_t h = Mix(s.size(), head);
  // The bytes between the first eight and the last eight, which few strings
  // have.
  if (s.size() > 16) [[unlikely]] {
    for (std::size_t i = 8; i + 8 < s.size(); i += 8) h = Mix(h, Load8(s.data() + i));
  }
  return Mix(h, tail);
}

// kLowBytes[k]: the low k bytes of a word set.
inline constexpr std::array<std::uint64_t, 9> kLowBytes = {0,
                                                           0xFF,
                                                           0xFFFF,
                                                           0xFF'FFFF,
                                                           0xFFFF'FFFF,
                                                           0xFF'FFFF'FFFF,
                                                           0xFFFF'FFFF'FFFF,
                                                           0xFF'FFFF'FFFF'FFFF,
                                                           ~std::uint64_t{0}};

}  // namespace form_index_internal

[[gnu::always_inline]] inline FormIndex::Sketch FormIndex::SketchOf(std::string_view item) {
  using form_index_internal::Head, form_index_internal::HashBytes;
  const std::uint64_t head = Head(item);
  const std::uint64_t tail = item.size() > 8 ? Load8(item.data() + item.size() - 8) : 0;
  return {head, tail, HashBytes(item, head, tail)};
}

[[gnu::always_inline]] inline FormIndex::Sketch FormIndex::SketchInPlace(std::string_view item) {
  using form_index_internal::HashBytes, form_index_internal::kLowBytes;
  // The same words, loaded whole and masked: no branch on the length, which
  // among strings of mixed lengths no branch predictor foresees.
  const std::size_t n = item.size();
  const std::uint64_t head = Load8(item.data()) & kLowBytes[std::min<std::size_t>(n, 8)];
  // All ones for a string of more than eight bytes, else zero. Written as a
  // condition, the compiler made the tail a branch on the length after all,
  // and sketching strings of mixed lengths was measurably slower.
  const std::size_t longer = std::size_t{0} - static_cast<std::size_t>(n > 8);
  const std::uint64_t tail = Load8(item.data() + ((n - 8) & longer)) & longer;
  return {head, tail, HashBytes(item, head, tail)};
}

// Inlined into its callers' loops, whatever the compiler would choose: a
// call per lookup would keep each string waiting on it.
[[gnu::always_inline]] inline FormIndex::Slot FormIndex::Find(std::string_view item,
                                                              const Sketch& sketch,
                                                              FormsView forms) const {
  const std::size_t n = item.size();
  const std::uint64_t check = CheckOf(item, sketch);
  const std::size_t mask = this->mask();
  for (std::size_t k = sketch.hash & mask;; k = (k + 1) & mask) {
    std::uint64_t* const s = SlotWords(k);
    // Equal up to sixteen bytes, tested at once; a longer string is compared
    // in the middle too.
    const auto form = static_cast<std::uint32_t>(s[2]);
    if (((s[0] ^ sketch.head) | (s[1] ^ sketch.tail) | ((s[2] ^ check) >> 32)) == 0 &&
        (n <= 16 || (forms[form].size() == n &&
                     std::memcmp(forms[form].data() + 8, item.data() + 8, n - 16) == 0))) {
      return SlotAt(s, check);
    }
    if (s[2] == kNoForm) return SlotAt(s, check);
  }
}

inline void FormIndex::Add(Slot slot, const Sketch& sketch, std::uint32_t form) {
  slot.words_[0] = sketch.head;
  slot.words_[1] = sketch.tail;
  slot.words_[2] = slot.check_ | form;
  ++indexed_;
}

}  // namespace containers
