/*
 * Feeds a word list, piece by piece, to one ordering strategy. The first Add looks at the list to
 * pick the strategy, later Adds go to the same one, and Finish collects its result. The keys
 * already held are gathered at construction, before any word is added, and handed to whichever
 * strategy is picked.
 */
#include "words/ordering.h"

#include <algorithm>

#include "pacing/rest.h"
#include "words/internal/hashed_order.h"
#include "words/internal/held_keys.h"
#include "words/internal/ordering_choice.h"
#include "words/internal/tallied_order.h"
#include "words/internal/tuning.h"
#include "words/internal/whole_list_sort.h"

namespace words {

WordOrderer::WordOrderer(const PackedStrings& ordered, std::size_t parts)
    : parts_(std::max<std::size_t>(parts, 1)) {
  // Built here, not in the initializer list: held_ is declared before parts_, so there it would
  // read parts_ before it is set.
  held_ = std::make_unique<internal::HeldKeys>(ordered, parts_);
}

// Defined here because the header only declares the two types that the unique_ptr members delete.
// strategy_, declared last, goes before the held_ it was given.
WordOrderer::~WordOrderer() = default;

std::size_t WordOrderer::Add(const PackedStrings& word_list, std::size_t from, std::size_t count) {
  from = std::min(from, word_list.size());
  // Subtracting first keeps a huge count from overflowing: from 10 in a list of 12, any count
  // above 2 ends at 12.
  const std::size_t end = from + std::min(count, word_list.size() - from);
  if (strategy_ == nullptr) {
    internal::OrderingChoice choice = internal::ChooseOrdering(word_list, from);
    path_ = choice.path;
    switch (path_) {
      case OrderingPath::kTallied:
        strategy_ = std::make_unique<internal::TalliedOrder>(*held_, word_list, parts_);
        break;
      case OrderingPath::kSortedWhole:
        strategy_ = std::make_unique<internal::WholeListSort>(*held_, word_list, parts_);
        break;
      // Shares the hashing so that strategy_ is set on every path before the call below.
      case OrderingPath::kNotChosen:
      case OrderingPath::kHashed:
        strategy_ = std::make_unique<internal::HashedOrder>(*held_, parts_, choice.sample);
        break;
    }
  }
  strategy_->Add(word_list, from, end);
  // The calling thread computes from piece to piece: a long list keeps it
  // busy long enough for the desktop to notice.
  pacing::RestIfDue();
  return end;
}

OrderedWords WordOrderer::Finish() {
  // Nothing given: nothing to order, which the hashing answers as well as any.
  if (strategy_ == nullptr) return internal::HashedOrder(*held_, parts_, {}).Finish();
  return strategy_->Finish();
}

PackedStrings OrderWords(const PackedStrings& word_list, const PackedStrings& ordered) {
  WordOrderer orderer(ordered);
  orderer.Add(word_list, 0, word_list.size());
  return orderer.Finish().words;
}

std::size_t OrderingProgressTotal(const PackedStrings& word_list, const PackedStrings& ordered) {
  return ordered.size() + 2 * word_list.size();
}

OrderedWords OrderWordsWithProgress(const PackedStrings& word_list, const PackedStrings& ordered,
                                    std::size_t cores, std::atomic<std::size_t>& done) {
  WordOrderer orderer(ordered, cores);
  done = ordered.size();
  // The step runs after the body, so done counts the piece just added. With 1 word held and 6
  // listed it ends at 7 of 13; the rest stands for the sort in Finish.
  for (std::size_t at = 0; at < word_list.size(); done = ordered.size() + at)
    at = orderer.Add(word_list, at, internal::kOrderingStepWords);
  return orderer.Finish();
}

}  // namespace words
