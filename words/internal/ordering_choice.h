// How the orderer picks its strategy, once, on the first words it is given.
// Only words/, its tests, benchmarks and fuzzers include this.
//
// A word list whose items share forms is tallied by form (tallied_order.h).
// A list of plain items whose first words nearly all differ is sorted whole
// (whole_list_sort.h). Any other list is hashed (hashed_order.h). Lists of
// UINT32_MAX items or more, whose places do not fit the tally's and the
// sort's 32 bits, are hashed too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "containers/packed_strings.h"
#include "words/ordering.h"

namespace words::internal {

// The high halves of the key hashes of the first words of `word_list` from
// `from` on, at most kSampleWords of them, sorted: what the ordering judges
// a list by before it has seen the rest.
std::vector<std::uint32_t> SampleHashes(const containers::PackedStrings& word_list,
                                        std::size_t from);

// Whether nine in ten of the sampled words (`highs`, sorted) differ, or
// there are none.
bool NearlyAllDiffer(const std::vector<std::uint32_t>& highs);

struct OrderingChoice {
  OrderingPath path;
  // The sample the choice was made by; empty for a tallied list, which is
  // judged by its forms alone.
  std::vector<std::uint32_t> sample;
};

// The strategy for `word_list`, whose first words given are those from
// `from` on.
OrderingChoice ChooseOrdering(const containers::PackedStrings& word_list, std::size_t from);

}  // namespace words::internal
