#include "words/internal/tallied_order.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "words/internal/held_keys.h"
#include "words/internal/strategy_testing.h"
#include "words/words_testing.h"

namespace words {
namespace {

using namespace testing_models;
using internal::HeldKeys;
using internal::TalliedOrder;

// The tally's ways, each reached on a few words by its settings rather than
// by a list long enough for the defaults: one tally or one for each part,
// blocks of one word or of all, the counted forms split among the parts or
// not.
struct TallyWay {
  const char* name;
  TalliedOrder::Settings settings;
};
const std::vector<TallyWay> kTallyWays = {
    {"defaults", {}},
    {"a tally for each part, blocks of one word", {0, 1, 0}},
    {"a tally for each part, blocks of two, forms split", {0, 2, 0}},
    {"one tally, forms split", {1 << 30, 4, 0}},
    {"a tally for each part, forms not split", {0, 3, 1 << 30}},
};

TEST(TalliedOrderTest, GivesThePlainOrderEveryWay) {
  for (const SmallOrderCase& c : SmallOrderCases()) {
    const auto expected = PlainAppended(c.word_list, c.ordered_before);
    const PackedStrings list = Interned(Pack(c.word_list));
    const PackedStrings ordered = Pack(c.ordered_before);
    for (const TallyWay& way : kTallyWays) {
      for (std::size_t parts = 1; parts <= 4; ++parts) {
        const HeldKeys held(ordered, parts, /*split_from=*/0);
        for (std::size_t piece : PiecesFor(list)) {
          TalliedOrder tallied(held, list, parts, way.settings);
          EXPECT_EQ(RunStrategy(tallied, list, piece), expected)
              << c.name << "; " << way.name << "; " << parts << " parts, pieces of " << piece;
        }
      }
    }
  }
}

// The settings reach what they say they reach: a tally for each part where
// the forms leave room, and the counted forms split among the parts.
TEST(TalliedOrderTest, SettingsChooseTalliesAndSplit) {
  const PackedStrings list = Interned(Pack({"albero", "barca", "albero", "cielo"}));
  const HeldKeys held(PackedStrings{}, 3);
  TalliedOrder split(held, list, 3, {0, 1, 0});
  EXPECT_EQ(split.tallies(), 3u);
  RunStrategy(split, list, 2);
  EXPECT_EQ(split.finished_parts(), 3u);
  TalliedOrder whole(held, list, 3, {1 << 30, 1, 1 << 30});
  EXPECT_EQ(whole.tallies(), 1u);
  RunStrategy(whole, list, 2);
  EXPECT_EQ(whole.finished_parts(), 1u);
}

// A plain list (each item its own form) tallies as well as a shared one.
TEST(TalliedOrderTest, PlainItemsTallyToo) {
  const Words words = {"Notte", "albero", "notte", "barca", "NOTTE"};
  const PackedStrings list = Pack(words);
  const HeldKeys held(PackedStrings{}, 2);
  TalliedOrder tallied(held, list, 2, {0, 1, 0});
  EXPECT_EQ(RunStrategy(tallied, list, 2), PlainAppended(words, {}));
}

TEST(FormTallyTest, CountsAndFirstItemsMergeAsOneTally) {
  const PackedStrings list = Interned(Pack({"a", "b", "a", "c", "b", "a"}));
  internal::FormTally all(list.forms()), front(list.forms()), back(list.forms());
  all.Add(list, 0, list.size());
  back.Add(list, 3, list.size());
  front.Add(list, 0, 3);
  back.Merge(front);  // the later items' tally first: the first items still win
  EXPECT_EQ(back.count, all.count);
  EXPECT_EQ(back.first, all.first);
  EXPECT_EQ(all.count, (std::vector<std::uint32_t>{3, 2, 1}));
  EXPECT_EQ(all.first, (std::vector<std::uint32_t>{0, 1, 3}));
}

}  // namespace
}  // namespace words
