// The keys an ordered list already holds, which an ordering leaves out, and
// the split of keys by hash into parts. Only words/, its tests, benchmarks
// and fuzzers include this.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "containers/packed_strings.h"
#include "words/internal/key_set.h"
#include "words/internal/keys.h"
#include "words/internal/look_ahead.h"
#include "words/internal/tuning.h"

namespace words::internal {

// Which part the key of a word with `hash` falls in: the number of
// `bounds` at or below the hash's high half. The high half places nothing in
// a table (the slots keep the low half), so each part's table fills evenly.
inline std::size_t PartOf(std::uint64_t hash, const std::vector<std::uint32_t>& bounds) {
  const auto high = static_cast<std::uint32_t>(hash >> 32);
  std::size_t part = 0;
  for (std::uint32_t bound : bounds) part += high >= bound;
  return part;
}

// Bounds that split the hashes evenly into `parts` parts.
std::vector<std::uint32_t> EvenBounds(std::size_t parts);

// The keys of the ordered list, split by hash into parts that are taken in
// at once, a thread each, when the list is long: "Ordina " pressed again
// after millions of distinct words has them all to take in before any new
// word. Each thread hashes every word of the list and keeps those of its
// part; the hashing is the cheap half of the work, the table's slots all
// over memory the dear one.
class HeldKeys {
 public:
  HeldKeys() : sets_(1) {}
  // The keys are split among `parts` threads once the ordered list holds
  // `split_from` words or more.
  HeldKeys(const containers::PackedStrings& ordered, std::size_t parts,
           std::size_t split_from = kSplitHeldFrom);

  // How many parts the keys were split into.
  std::size_t parts() const { return sets_.size(); }

  bool empty() const {
    return std::all_of(sets_.begin(), sets_.end(),
                       [](const KeySet& set) { return set.size() == 0; });
  }
  bool Contains(std::string_view word, std::uint64_t hash) const {
    return Part(hash).Contains(word, hash);
  }
  void Prefetch(std::uint64_t hash) const { Part(hash).Prefetch(hash); }
  void PrefetchMatch(std::uint64_t hash) const { Part(hash).PrefetchMatch(hash); }

 private:
  const KeySet& Part(std::uint64_t hash) const { return sets_[PartOf(hash, bounds_)]; }

  std::vector<std::uint32_t> bounds_;
  std::vector<KeySet> sets_;
};

// Calls take(i, word, hash) for each word i of [from, end) of `word_list`
// whose key `held` lacks, after calling fetch(hash) two strides ahead. On
// long lists the tables outgrow the caches: each word's slot in `held` (and
// whatever `fetch` asks for) is fetched two strides ahead, and one stride
// ahead the ordered list's word in the slot.
template <class Fetch, class Take>
void WithHeldLookedUpAhead(const HeldKeys& held, const containers::PackedStrings& word_list,
                           std::size_t from, std::size_t end, const Fetch& fetch,
                           const Take& take) {
  TwoStridesAhead(
      end - from,
      [&](std::size_t j) {
        const std::uint64_t hash = HashKey(word_list[from + j]);
        held.Prefetch(hash);
        fetch(hash);
        return hash;
      },
      [&](std::size_t, std::uint64_t hash) { held.PrefetchMatch(hash); },
      [&](std::size_t j, std::uint64_t hash) {
        const std::string_view word = word_list[from + j];
        if (!held.Contains(word, hash)) take(from + j, word, hash);
      });
}

}  // namespace words::internal
