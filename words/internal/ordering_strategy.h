// What each way of ordering a word list offers the orderer: words taken in
// a piece at a time, then the ordered words with their counts. Only words/,
// its tests, benchmarks and fuzzers include this.
//
// A strategy owns all of its state. Each is built for one word list and
// the keys the ordered list holds (held_keys.h), and answers what
// words::OrderWords answers for the words it was given: the strategies
// differ in speed and memory, never in what they answer.
#pragma once

#include <cstddef>

#include "containers/packed_strings.h"
#include "words/ordering.h"

namespace words::internal {

class OrderingStrategy {
 public:
  virtual ~OrderingStrategy() = default;
  // Takes in words [from, end) of the word list, each piece starting where
  // the one before stopped.
  virtual void Add(const containers::PackedStrings& word_list, std::size_t from,
                   std::size_t end) = 0;
  // The words to append to the ordered list, with their counts. Called once.
  virtual OrderedWords Finish() = 0;
};

}  // namespace words::internal
