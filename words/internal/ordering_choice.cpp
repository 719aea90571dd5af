/*
 * Judges a list by one sorted sample of key hashes: sorting puts equal keys side by side, so
 * counting changes between neighbours counts the distinct ones, and the sample is handed on with
 * the path chosen.
 */
#include "words/internal/ordering_choice.h"

#include <algorithm>
#include <cstdint>

#include "words/internal/keys.h"
#include "words/internal/tuning.h"

namespace words::internal {

std::vector<std::uint32_t> SampleHashes(const containers::PackedStrings& word_list,
                                        std::size_t from) {
  std::vector<std::uint32_t> highs;
  for (std::size_t i = from; i < std::min(word_list.size(), from + kSampleWords); ++i)
    highs.push_back(static_cast<std::uint32_t>(HashKey(word_list[i]) >> 32));
  std::sort(highs.begin(), highs.end());
  return highs;
}

bool NearlyAllDiffer(const std::vector<std::uint32_t>& highs) {
  std::size_t differing = highs.empty() ? 0 : 1;
  for (std::size_t i = 1; i < highs.size(); ++i) differing += highs[i] != highs[i - 1];
  // In whole numbers: 90 differing of 100 gives 900 >= 900 and passes, 80 gives 800 and fails; an
  // empty sample passes as 0 >= 0.
  return differing * 10 >= highs.size() * 9;
}

OrderingChoice ChooseOrdering(const containers::PackedStrings& word_list, std::size_t from) {
  // Items are named in 32 bits, as the tally's first items and the sort's
  // entries name them.
  const bool places_fit = word_list.size() < UINT32_MAX;
  // Returns before any word is hashed.
  if (word_list.SharesForms() && places_fit) return {OrderingPath::kTallied, {}};
  std::vector<std::uint32_t> sample = SampleHashes(word_list, from);
  // A list that shares forms gets here only when its places don't fit, and is then hashed whatever
  // its sample shows.
  if (!word_list.SharesForms() && places_fit && NearlyAllDiffer(sample))
    return {OrderingPath::kSortedWhole, std::move(sample)};
  return {OrderingPath::kHashed, std::move(sample)};
}

}  // namespace words::internal
