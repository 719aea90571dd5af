#include "words/internal/hashed_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "words/internal/held_keys.h"
#include "words/internal/ordering_choice.h"
#include "words/internal/strategy_testing.h"
#include "words/words_testing.h"

namespace words {
namespace {

using namespace testing_models;
using internal::HashedOrder;
using internal::HeldKeys;

// The hashing's ways, reached on a few words: the keys of one part or split
// among parts, taken a few words at a time (a stride of one, two or five),
// the ordered list's keys split among the parts or not, and the parts'
// bounds judged by a sample of the list or even.
TEST(HashedOrderTest, GivesThePlainOrderEveryWay) {
  for (const SmallOrderCase& c : SmallOrderCases()) {
    const auto expected = PlainAppended(c.word_list, c.ordered_before);
    const PackedStrings list = Pack(c.word_list);
    const PackedStrings ordered = Pack(c.ordered_before);
    for (std::size_t parts = 1; parts <= 4; ++parts) {
      for (std::size_t held_split_from : {std::size_t{0}, std::size_t{1} << 30}) {
        const HeldKeys held(ordered, parts, held_split_from);
        for (bool sampled : {true, false}) {
          const std::vector<std::uint32_t> sample =
              sampled ? internal::SampleHashes(list, 0) : std::vector<std::uint32_t>{};
          for (std::size_t stride : {1, 2, 5}) {
            for (std::size_t piece : PiecesFor(list)) {
              HashedOrder hashed(held, parts, sample, stride);
              EXPECT_EQ(RunStrategy(hashed, list, piece), expected)
                  << c.name << "; " << parts << " parts, held split from " << held_split_from
                  << (sampled ? ", sampled" : ", even") << ", stride " << stride << ", pieces of "
                  << piece;
            }
          }
        }
      }
    }
  }
}

TEST(HeldKeysTest, SplitsFromWhereItIsTold) {
  const PackedStrings ordered = Pack({"albero", "barca", "cielo"});
  EXPECT_EQ(HeldKeys(ordered, 3, 3).parts(), 3u);
  EXPECT_EQ(HeldKeys(ordered, 3, 4).parts(), 1u);
  for (std::size_t parts : {1, 2, 3}) {
    const HeldKeys held(ordered, parts, 0);
    for (const std::string_view word : {"ALBERO", "Barca", "cielo"})
      EXPECT_TRUE(held.Contains(word, internal::HashKey(word))) << word << ", " << parts;
    EXPECT_FALSE(held.Contains("alberi", internal::HashKey("alberi"))) << parts;
  }
}

// The parts' bounds follow the sample: each part gets about as many of the
// sampled words, so a word that stands often does not weigh one part down.
TEST(HashedOrderTest, PartBoundsFollowTheSample) {
  const std::vector<std::uint32_t> sample = {1, 2, 3, 4, 100, 200, 300, 400};
  EXPECT_EQ(internal::PartBounds(sample, 2), (std::vector<std::uint32_t>{100}));
  EXPECT_EQ(internal::PartBounds(sample, 4), (std::vector<std::uint32_t>{3, 100, 300}));
  EXPECT_EQ(internal::PartBounds({}, 2), internal::EvenBounds(2));
  EXPECT_EQ(internal::EvenBounds(4), (std::vector<std::uint32_t>{1u << 30, 2u << 30, 3u << 30}));
}

}  // namespace
}  // namespace words
