// The ordering of any word list by hashing: the topmost word of each key
// the ordered list lacks is kept in a set of keys (key_set.h), then the
// sets' words are sorted (key_sort.h). Only words/, its tests, benchmarks
// and fuzzers include this.
//
// With `parts` above one, the keys are split by their hashes into `parts`
// parts, each taken in and sorted on a thread of its own: a stride of the
// list at a time, each thread hashes a stretch of its words and sorts them
// by part, then takes in the words of its own part, stretch after stretch,
// so in list order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "containers/packed_strings.h"
#include "words/internal/held_keys.h"
#include "words/internal/key_set.h"
#include "words/internal/ordering_strategy.h"
#include "words/internal/tuning.h"

namespace words::internal {

// Bounds that split the words of a list into `parts` parts of about as many
// words, judged by the sampled ones (`highs`, the high halves of their key
// hashes, sorted). Parts of as many keys would not do: in prose a few words
// make up much of the text, and the part that got them would keep the
// others waiting.
std::vector<std::uint32_t> PartBounds(const std::vector<std::uint32_t>& highs, std::size_t parts);

class HashedOrder final : public OrderingStrategy {
 public:
  // `sample` is what the list's first words said (SampleHashes, in
  // ordering_choice.h): where the parts' bounds fall.
  // `stride_words` is how many words the split takes at a time
  // (kSplitStrideWords; tests take a few).
  HashedOrder(const HeldKeys& held, std::size_t parts, const std::vector<std::uint32_t>& sample,
              std::size_t stride_words = kSplitStrideWords);
  void Add(const containers::PackedStrings& word_list, std::size_t from, std::size_t end) override;
  OrderedWords Finish() override;

 private:
  // A word of the list picked for a part: its place and its key's hash.
  struct Picked {
    std::size_t index;
    std::uint64_t hash;
  };

  const HeldKeys* held_;
  std::vector<KeySet> fresh_;  // the topmost word of each other key, a part of the keys each
  std::vector<std::uint32_t> bounds_;  // of the parts
  // The words of the split at hand: those of stretch s whose keys fall in
  // part p lie in list order at picked_[s] + p * room_, and there are
  // picked_count_[s * parts + p] of them. Each stretch's thread writes only
  // its own block and counts in a local array until it is done.
  std::vector<std::unique_ptr<Picked[]>> picked_;
  std::vector<std::size_t> picked_count_;
  std::size_t stride_ = 0;
  std::size_t room_ = 0;
};

}  // namespace words::internal
