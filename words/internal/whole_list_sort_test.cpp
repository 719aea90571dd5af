#include "words/internal/whole_list_sort.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "words/internal/held_keys.h"
#include "words/internal/strategy_testing.h"
#include "words/words_testing.h"

namespace words {
namespace {

using namespace testing_models;
using internal::HeldKeys;
using internal::WholeListSort;

// The sort's ways, each reached on a few words by its settings: the few
// words sorted at once, or spread into buckets and sorted on one thread or
// on several; the held keys marked on one thread or on several.
struct SortWay {
  const char* name;
  WholeListSort::Settings settings;
};
const std::vector<SortWay> kSortWays = {
    {"defaults", {}},
    {"bucketed on as many threads as parts, marked on several", {0, 1, 1}},
    {"bucketed on one thread", {0, 1 << 30, 1 << 30}},
    {"at once, marked on several", {1 << 30, 1, 1}},
};

TEST(WholeListSortTest, GivesThePlainOrderEveryWay) {
  for (const SmallOrderCase& c : SmallOrderCases()) {
    const auto expected = PlainAppended(c.word_list, c.ordered_before);
    const PackedStrings list = Pack(c.word_list);
    const PackedStrings ordered = Pack(c.ordered_before);
    for (const SortWay& way : kSortWays) {
      for (std::size_t parts = 1; parts <= 4; ++parts) {
        const HeldKeys held(ordered, parts, /*split_from=*/0);
        for (std::size_t piece : PiecesFor(list)) {
          WholeListSort sort(held, list, parts, way.settings);
          EXPECT_EQ(RunStrategy(sort, list, piece), expected)
              << c.name << "; " << way.name << "; " << parts << " parts, pieces of " << piece;
        }
      }
    }
  }
}

// Runs of equal keys across the buckets' edges and the threads' stretches:
// many forms of few keys, whose first bytes fall in a few buckets, sorted on
// up to four threads, with held keys marked in blocks that a piece of 100
// words does not line up with.
TEST(WholeListSortTest, RunsOfEqualKeysAcrossThreads) {
  Words words;
  for (int i = 0; i < 1000; ++i) {
    std::string w = "parola" + std::to_string(i * 7 % 90);
    if (i % 3 == 0) w = WordKey(w);
    words.push_back(w);
  }
  const Words before = {"PAROLA1", "parola44", "Parola89"};
  const auto expected = PlainAppended(words, before);
  const PackedStrings list = Pack(words);
  for (std::size_t parts = 1; parts <= 4; ++parts) {
    const HeldKeys held(Pack(before), parts, 0);
    WholeListSort sort(held, list, parts, {0, 1, 1});
    EXPECT_EQ(RunStrategy(sort, list, 100), expected) << parts << " parts";
    EXPECT_EQ(sort.sorted_on(), parts);
    EXPECT_EQ(sort.marked_on(), parts);
  }
}

// The settings reach what they say: few words at once sort on no thread of
// the buckets', and an empty ordered list marks nothing.
TEST(WholeListSortTest, SettingsChooseTheWay) {
  const PackedStrings list = Pack({"albero", "barca", "cielo"});
  const HeldKeys none(PackedStrings{}, 2);
  WholeListSort at_once(none, list, 2, {1 << 30, 1, 1});
  RunStrategy(at_once, list, 3);
  EXPECT_EQ(at_once.sorted_on(), 0u);
  EXPECT_EQ(at_once.marked_on(), 0u);
}

}  // namespace
}  // namespace words
