#include "words/internal/ordering_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "words/internal/tuning.h"
#include "words/ordering.h"
#include "words/words_testing.h"

namespace words {
namespace {

using namespace testing_models;

// Which list picks which strategy, judged by the first words given (from
// `from` on): shared forms are tallied; plain items whose sampled words nine
// in ten differ are sorted whole; any other list is hashed.
struct ChoiceCase {
  const char* name;
  PackedStrings list;
  std::size_t from;
  OrderingPath path;
};

PackedStrings Numbered(const std::string& stem, int count, int distinct) {
  PackedStrings list;
  for (int i = 0; i < count; ++i) list.PushBack(stem + std::to_string(i % distinct));
  return list;
}

std::vector<ChoiceCase> ChoiceCases() {
  // As many distinct words as the choice samples, then the same few again.
  const int sampled = static_cast<int>(internal::kSampleWords);
  PackedStrings distinct_then_repeated = Numbered("parola", sampled, sampled);
  distinct_then_repeated.Append(Numbered("PAROLA", sampled, 3));
  return {
      {"shared forms", Interned(Pack({"notte", "notte", "albero"})), 0, OrderingPath::kTallied},
      {"shared forms, all different", Interned(Pack({"notte", "albero"})), 0,
       OrderingPath::kTallied},
      {"plain, all different", Numbered("parola", 200, 200), 0, OrderingPath::kSortedWhole},
      {"plain, nine in ten different", Numbered("parola", 100, 90), 0, OrderingPath::kSortedWhole},
      {"plain, eight in ten different", Numbered("parola", 100, 80), 0, OrderingPath::kHashed},
      {"plain, case-only twins are one key", Pack({"notte", "NOTTE", "Notte", "albero"}), 0,
       OrderingPath::kHashed},
      {"plain, empty", PackedStrings{}, 0, OrderingPath::kSortedWhole},
      {"judged from the first given: distinct", distinct_then_repeated, 0,
       OrderingPath::kSortedWhole},
      {"judged from the first given: repeats", distinct_then_repeated, internal::kSampleWords,
       OrderingPath::kHashed},
  };
}

TEST(OrderingChoiceTest, EachListPicksItsStrategy) {
  for (const ChoiceCase& c : ChoiceCases()) {
    EXPECT_EQ(internal::ChooseOrdering(c.list, c.from).path, c.path) << c.name;
    // The orderer takes what the choice picks, on its first Add, and gives
    // the same words whatever it picked.
    WordOrderer orderer(PackedStrings{}, 2);
    EXPECT_EQ(orderer.Path(), OrderingPath::kNotChosen) << c.name;
    orderer.Add(c.list, c.from, c.list.size());
    EXPECT_EQ(orderer.Path(), c.path) << c.name;
    Words given = c.list.ToVector();
    given.erase(given.begin(), given.begin() + static_cast<std::ptrdiff_t>(c.from));
    EXPECT_EQ(Appended(orderer.Finish()), PlainAppended(given, {})) << c.name;
  }
}

// The hashed and sorted lists keep the sample they were judged by, for the
// parts' bounds; the tallied ones need none.
TEST(OrderingChoiceTest, SampleIsOfTheFirstWordsGiven) {
  const PackedStrings list = Numbered("parola", 50, 50);
  const internal::OrderingChoice choice = internal::ChooseOrdering(list, 10);
  EXPECT_EQ(choice.sample.size(), 40u);
  EXPECT_TRUE(std::is_sorted(choice.sample.begin(), choice.sample.end()));
  EXPECT_TRUE(internal::ChooseOrdering(Interned(list), 0).sample.empty());
}

TEST(OrderingChoiceTest, NearlyAllDifferMeansNineInTen) {
  EXPECT_TRUE(internal::NearlyAllDiffer({}));
  EXPECT_TRUE(internal::NearlyAllDiffer({1, 2, 3, 4, 5, 6, 7, 8, 9, 9}));
  EXPECT_FALSE(internal::NearlyAllDiffer({1, 2, 3, 4, 5, 6, 7, 8, 8, 8}));
}

}  // namespace
}  // namespace words
