// Running an ordering strategy directly, for the strategies' tests: built on
// a word list and the keys of an ordered list, given the list a piece at a
// time, finished. Only tests include this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "words/internal/ordering_strategy.h"

namespace words::testing_models {

// Adds words [0, size) of `list` to `strategy` `piece` at a time, then
// answers what Finish answers, as (word, count) pairs.
inline std::vector<std::pair<std::string, std::uint32_t>> RunStrategy(
    internal::OrderingStrategy& strategy, const PackedStrings& list, std::size_t piece) {
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t end = std::min(list.size(), at + piece);
    strategy.Add(list, at, end);
    at = end;
  }
  const OrderedWords finished = strategy.Finish();
  std::vector<std::pair<std::string, std::uint32_t>> appended;
  for (std::size_t i = 0; i < finished.words.size(); ++i)
    appended.emplace_back(finished.words[i], finished.counts[i]);
  return appended;
}

// The pieces each strategy is given its lists in: all at once, a word at a
// time, and three at a time.
inline std::vector<std::size_t> PiecesFor(const PackedStrings& list) {
  return {list.size() + 1, 1, 3};
}

}  // namespace words::testing_models
