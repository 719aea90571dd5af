// The ordering of a word list whose items name shared forms (most word
// lists of prose): the items are tallied by form without hashing a single
// word, and only the counted forms are hashed, taken in and sorted. Prose
// has far fewer forms than words. Only words/, its tests, benchmarks and
// fuzzers include this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "containers/packed_strings.h"
#include "words/internal/held_keys.h"
#include "words/internal/ordering_strategy.h"
#include "words/internal/tuning.h"

namespace words::internal {

// How many of the items given name each form of a list, and the first of
// them.
struct FormTally {
  std::vector<std::uint32_t> count;  // stops at the largest uint32_t
  std::vector<std::uint32_t> first;  // the first item naming the form, if counted

  explicit FormTally(std::size_t forms) : count(forms, 0), first(forms) {}

  // Items come in list order, call after call: a form's first item is the
  // one that finds it uncounted.
  void Add(const containers::PackedStrings& list, std::size_t from, std::size_t to);
  void Merge(const FormTally& other);
};

// The list must share forms and have fewer than UINT32_MAX items. With
// `parts` above one, the items are tallied on as many threads as the forms
// leave room for, a block at a time, and the counted forms are split by key
// among `parts` threads when they are many.
class TalliedOrder final : public OrderingStrategy {
 public:
  // Where the tally's ways change (tuning.h says why each is where it is);
  // tests move them to reach each way on a few words.
  struct Settings {
    std::size_t words_per_form_for_a_tally = kWordsPerFormForATally;
    std::size_t block_words = kTallyBlockWords;
    std::size_t split_forms_from = kSplitFormsFrom;
  };

  TalliedOrder(const HeldKeys& held, const containers::PackedStrings& word_list, std::size_t parts,
               const Settings& settings);
  TalliedOrder(const HeldKeys& held, const containers::PackedStrings& word_list, std::size_t parts)
      : TalliedOrder(held, word_list, parts, Settings()) {}
  void Add(const containers::PackedStrings& word_list, std::size_t from, std::size_t end) override;
  OrderedWords Finish() override;

  // How many tallies the items are counted into, at once.
  std::size_t tallies() const { return tallies_.size(); }
  // How many parts Finish split the counted forms into.
  std::size_t finished_parts() const { return finished_parts_; }

 private:
  const HeldKeys* held_;
  const containers::PackedStrings* list_;
  std::size_t parts_;
  Settings settings_;
  std::vector<FormTally> tallies_;
  std::size_t finished_parts_ = 0;
};

}  // namespace words::internal
