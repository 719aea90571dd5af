// The ordering of a word list of plain items whose words nearly all differ:
// sorted whole, by entries that name the words where they stand, without
// hashing them or copying them into a set. Only words/, its tests,
// benchmarks and fuzzers include this.
//
// A set of keys would hold a copy of nearly every word, and a slot for
// each, only to find each word new; fresh memory, which a virtual machine
// hands over dearly, then weighs more than the work. Here (key prefix,
// place) entries are spread by their prefixes' top two bytes into buckets,
// each bucket is sorted as key_sort.h sorts one, and each run of equal keys
// in it makes one word, its topmost, counted as often as the run is long.
// The buckets hold ascending stretches of the keys, so that threads sort
// stretches of buckets side by side and write their words into the ordered
// list each in its place, with nothing to merge.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "containers/packed_strings.h"
#include "words/internal/held_keys.h"
#include "words/internal/key_sort.h"
#include "words/internal/ordering_strategy.h"
#include "words/internal/tuning.h"

namespace words::internal {

// The list must have fewer than UINT32_MAX items. With `parts` above one,
// the marking of held keys and the sort run on up to `parts` threads.
class WholeListSort final : public OrderingStrategy {
 public:
  // Where the sort's ways change (tuning.h and key_sort.h say why each is
  // where it is); tests move them to reach each way on a few words.
  struct Settings {
    // From this many words on, the entries are spread into buckets and
    // sorted on several threads; below, sorted at once on one.
    std::size_t bucketed_from = kBuckets;
    // A sorting thread for each this many words at least: each counts into
    // arrays as long as the buckets.
    std::size_t words_per_sort_thread = kBuckets;
    std::size_t mark_words_per_thread = kMarkWordsPerThread;
  };

  WholeListSort(const HeldKeys& held, const containers::PackedStrings& word_list, std::size_t parts,
                const Settings& settings)
      : held_(&held),
        list_(&word_list),
        parts_(std::max<std::size_t>(parts, 1)),
        settings_(settings) {}
  WholeListSort(const HeldKeys& held, const containers::PackedStrings& word_list, std::size_t parts)
      : WholeListSort(held, word_list, parts, Settings()) {}

  // Those of the words whose keys `held` holds are marked to be left out.
  void Add(const containers::PackedStrings& word_list, std::size_t from, std::size_t end) override;
  OrderedWords Finish() override;

  // How many threads the last Add marked on, and Finish sorted on (0 for
  // the sort of few words at once).
  std::size_t marked_on() const { return marked_on_; }
  std::size_t sorted_on() const { return sorted_on_; }

 private:
  // Calls take(i) for each word i taken in and not left out, from the
  // `first`-th to the `last`-th taken in, in list order.
  template <class Take>
  void ForEachKept(std::size_t first, std::size_t last, const Take& take) const;
  // Whether sorted entry e of `entries` has the key of the one before it.
  bool Repeats(const KeyEntry* entries, std::size_t e) const;
  // Writes the words of sorted `entries` through `filler`, one for each run
  // of equal keys, and how long each run is to `counts`.
  void Gather(const KeyEntry* entries, std::size_t n, containers::PackedStrings::Filler& filler,
              std::uint32_t* counts) const;
  // The words of few entries, on the calling thread.
  OrderedWords FinishFew() const;

  const HeldKeys* held_;
  const containers::PackedStrings* list_;
  std::size_t parts_;
  Settings settings_;
  std::size_t marked_on_ = 0;
  std::size_t sorted_on_ = 0;
  std::size_t taken_ = 0;  // words taken in, [begin_, begin_ + taken_)
  std::size_t begin_ = 0;
  // Bit i % 64 of kept_[i / 64] set when the key of word i is not held;
  // empty while the ordered list holds no key.
  std::vector<std::uint64_t> kept_;
};

}  // namespace words::internal
