// A set of keys that keeps one word per key, the first one added, and counts
// how many times each key was added. Only words/, its tests, benchmarks and
// fuzzers include this.
//
// Open addressing with linear probing over (short hash, record position)
// slots. Lookups hash the folded bytes in place, so no key string is ever
// built, and a hash match is checked against the set's own compact copy of
// the word (word_records.h) rather than against a word somewhere in a long
// list.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "containers/open_addressing.h"
#include "containers/packed_strings.h"
#include "words/internal/keys.h"
#include "words/internal/look_ahead.h"
#include "words/internal/word_records.h"

namespace words::internal {

// Each set has cache lines of its own, so that threads filling sets side by
// side do not slow each other down.
class alignas(64) KeySet {
 public:
  KeySet() : slots_(kMinCapacity) { Clear(slots_); }

  // The keys of `list` whose hashes `in_part` takes. A word whose key came
  // earlier in the list is left out.
  template <class InPart>
  KeySet(const containers::PackedStrings& list, std::size_t expected, const InPart& in_part) {
    const std::size_t n = list.size();
    if (n > kMaxWords) throw std::length_error("too many distinct words");
    std::size_t capacity = kMinCapacity;
    while (TooFull(expected, capacity)) capacity *= 2;
    slots_ = BigArray<Slot>(capacity);
    Clear(slots_);
    records_.Reserve(n, list.byte_size());
    OneStrideAhead(
        n,
        [&](std::size_t i) {
          const std::uint64_t hash = HashKey(list[i]);
          if (in_part(hash)) Prefetch(hash);
          return hash;
        },
        [&](std::size_t i, std::uint64_t hash) {
          if (in_part(hash)) Insert(list[i], hash);
        });
  }

  std::size_t size() const { return size_; }
  const WordRecords& Records() const { return records_; }

  // The keys added more than once: (record position, times added beyond the
  // first), in the order of the records.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> Repeats() const {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> repeats;
    if (repeats_.size() == 0) return repeats;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      if (repeats_[i] != 0) repeats.emplace_back(slots_[i].position, repeats_[i]);
    }
    std::sort(repeats.begin(), repeats.end());
    return repeats;
  }

  // Gives back the table and the counts beside it, once the set is complete
  // and its Repeats taken: the words stay, to be sorted and gathered, and
  // the memory given back is at hand, still present, for what the sort
  // makes next. Nothing may be added or looked up afterwards.
  void DropTable() {
    slots_ = BigArray<Slot>();
    repeats_ = BigArray<std::uint32_t>();
  }

  // Makes room for `words` words of `bytes` bytes in all, those held included.
  void Reserve(std::size_t words, std::size_t bytes) { records_.Reserve(words, bytes); }
  // Makes the table large enough for `keys` keys at once, rather than by
  // doubling as they come.
  void ReserveKeys(std::size_t keys) {
    std::size_t capacity = slots_.size();
    while (TooFull(std::min(keys, kMaxWords), capacity)) capacity *= 2;
    if (capacity != slots_.size()) Rehash(capacity);
  }

  // Adds `word` unless a word with its key is there, and counts the key
  // `times` times either way; answers whether it added the word. Called, not
  // inlined, for the reason HashKey is.
  [[gnu::noinline]] bool Insert(std::string_view word, std::uint64_t hash,
                                std::uint32_t times = 1) {
    const std::size_t slot = Probe(word, hash);
    if (slots_[slot].position != kEmpty) {
      CountAgain(slot, times);
      return false;
    }
    if (size_ >= kMaxWords) throw std::length_error("too many distinct words");
    slots_[slot] = {static_cast<std::uint32_t>(hash), records_.Append(word)};
    ++size_;
    if (times > 1) CountAgain(slot, times - 1);
    if (TooFull(size_, slots_.size())) Rehash(slots_.size() * 2);
    return true;
  }

  bool Contains(std::string_view word, std::uint64_t hash) const {
    return size_ != 0 && slots_[Probe(word, hash)].position != kEmpty;
  }

  // Starts fetching the slot a later lookup of `hash` begins at.
  void Prefetch(std::uint64_t hash) const { FetchAhead(&slots_[Home(hash)]); }
  // Once that slot is in: starts fetching the word it holds, which the lookup
  // compares when the hashes match.
  void PrefetchMatch(std::uint64_t hash) const {
    const Slot& s = slots_[Home(hash)];
    if (s.hash == static_cast<std::uint32_t>(hash) && s.position != kEmpty)
      records_.Prefetch(s.position);
  }

  // ---- Implementation details ---------------------------------------------

 private:
  static constexpr std::uint32_t kEmpty = WordRecords::kNoPosition;
  // Slots keep the low 32 bits of each hash, which place an entry again in a
  // table of up to 2^32 slots.
  static constexpr std::size_t kMaxWords = std::size_t{1} << 31;
  static constexpr std::size_t kMinCapacity = 64;
  struct Slot {
    std::uint32_t hash;      // the low bits of the key's hash
    std::uint32_t position;  // of the word's record
  };

  // Counts a key met again in `slot`. The counts lie beside the slots, made
  // only once a key is met twice: a list whose words all differ, the
  // ordering's hardest case, spends nothing on them.
  void CountAgain(std::size_t slot, std::uint32_t times) {
    if (repeats_.size() == 0) [[unlikely]]
      MakeRepeats();
    // A count (one more than the repeats) stops at the largest uint32_t.
    repeats_[slot] = AddUpTo(repeats_[slot], times, std::numeric_limits<std::uint32_t>::max() - 1);
  }
  [[gnu::noinline]] void MakeRepeats() {
    repeats_ = BigArray<std::uint32_t>(slots_.size());
    std::memset(repeats_.begin(), 0, repeats_.size() * sizeof(std::uint32_t));
  }

  // The house's one load rule for open addressing.
  static bool TooFull(std::size_t words, std::size_t capacity) {
    return containers::TableTooFull(words, capacity);
  }
  static void Clear(const BigArray<Slot>& slots) {
    // Every byte 0xFF: every position kEmpty.
    std::memset(slots.begin(), 0xFF, slots.size() * sizeof(Slot));
  }
  std::size_t Home(std::uint64_t hash) const { return hash & (slots_.size() - 1); }

  // The slot holding `word`'s key, or the empty slot where it would go.
  std::size_t Probe(std::string_view word, std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    const auto short_hash = static_cast<std::uint32_t>(hash);
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      const Slot& s = slots_[slot];
      if (s.position == kEmpty) return slot;
      if (s.hash == short_hash && SameKey(records_.At(s.position), word)) return slot;
    }
  }

  // Doubling moves each entry to its slot or to that slot plus the old size,
  // so walking the old table in order writes the new one almost in order.
  [[gnu::noinline]] void Rehash(std::size_t capacity) {
    BigArray<Slot> old = std::exchange(slots_, BigArray<Slot>(capacity));
    Clear(slots_);
    BigArray<std::uint32_t> old_repeats;
    if (repeats_.size() != 0) {
      old_repeats = std::exchange(repeats_, BigArray<std::uint32_t>(capacity));
      std::memset(repeats_.begin(), 0, capacity * sizeof(std::uint32_t));
    }
    const std::size_t mask = capacity - 1;
    for (std::size_t i = 0; i < old.size(); ++i) {
      const Slot& s = old[i];
      if (s.position == kEmpty) continue;
      std::size_t slot = s.hash & mask;
      while (slots_[slot].position != kEmpty) slot = (slot + 1) & mask;
      slots_[slot] = s;
      if (old_repeats.size() != 0) repeats_[slot] = old_repeats[i];
    }
  }

  WordRecords records_;
  std::size_t size_ = 0;
  BigArray<Slot> slots_;
  BigArray<std::uint32_t> repeats_;  // beside slots_, or empty
};

}  // namespace words::internal
