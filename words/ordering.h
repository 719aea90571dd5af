// Putting words in alphabetical order: the ordering that "Ordina " runs.
//
// The ordering appends to an ordered list one word for each key of the word
// list that the ordered list does not hold yet, in ascending key order (keys
// as words/word_rules.h defines them), each in the form of the topmost word
// with that key, and counts how many times each appended word's key stood
// in the word list. Every key is ordered, whatever its bytes: keys starting
// with "_", "{", curly quotes or accented letters come after the plain
// letters, never go missing.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "containers/packed_strings.h"

namespace words {

using containers::PackedStrings;

namespace internal {
class HeldKeys;
class OrderingStrategy;
}  // namespace internal

// The words to append to `ordered` for the words of `word_list`, as described
// at the top. Takes O(n log n) time for n words and allocates nothing per word.
PackedStrings OrderWords(const PackedStrings& word_list, const PackedStrings& ordered);

// What an ordering appends: the words, and beside each the number of times
// its key stood in the word list (words whose key the ordered list already
// held are not counted: they are not appended). A count is at least one; it
// stops at the largest uint32_t, which no list of the program's reaches.
struct OrderedWords {
  PackedStrings words;
  std::vector<std::uint32_t> counts;
};

// The ways an orderer may take: tallying a list whose items share forms,
// sorting whole a list of plain items whose first words nearly all differ,
// or hashing any other. All answer the same; they differ in speed and
// memory.
enum class OrderingPath { kNotChosen, kTallied, kSortedWhole, kHashed };

// OrderWords a piece at a time, with the counts: Add the word list's words in
// pieces, in list order, each piece from where the one before stopped, then
// Finish. The word list stays as it is until Finish has answered. The first
// Add chooses the way (Path).
//
// With `parts` above one the work is shared among that many threads, the
// calling one among them. What Finish answers is the same whatever `parts`.
// A thread that cannot be started leaves its share to the calling thread;
// whatever a thread throws (std::bad_alloc, std::length_error) is thrown by
// Add or Finish once all have stopped.
class WordOrderer {
 public:
  explicit WordOrderer(const PackedStrings& ordered, std::size_t parts = 1);
  ~WordOrderer();
  // Takes words [from, min(from + count, list size)) of `word_list`; answers
  // where it stopped.
  std::size_t Add(const PackedStrings& word_list, std::size_t from, std::size_t count);
  // The words to append to the ordered list, with their counts.
  OrderedWords Finish();
  // The way chosen, once the first Add has chosen it.
  OrderingPath Path() const { return path_; }

 private:
  std::unique_ptr<internal::HeldKeys> held_;  // the keys the ordered list holds
  std::size_t parts_;
  OrderingPath path_ = OrderingPath::kNotChosen;
  std::unique_ptr<internal::OrderingStrategy> strategy_;
};

// What a window's progress counts for an ordering of `word_list` after
// `ordered`: the ordered list's words taken in, then the word list's, then
// the word list's once more for the sort.
std::size_t OrderingProgressTotal(const PackedStrings& word_list, const PackedStrings& ordered);

// The ordering as a window runs it, on `cores` threads: the word list taken
// in a piece at a time, `done` counting towards OrderingProgressTotal.
OrderedWords OrderWordsWithProgress(const PackedStrings& word_list, const PackedStrings& ordered,
                                    std::size_t cores, std::atomic<std::size_t>& done);

}  // namespace words
