#include "words/word_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "words/internal/keys.h"
#include "words/ordering.h"
#include "words/words_testing.h"

namespace words {
namespace {

using namespace testing_models;

TEST(IsSeparatorTest, MatchesTheSeparatorSetForEveryByte) {
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(IsSeparator(static_cast<unsigned char>(byte)), kSeparators.count(byte) == 1)
        << "byte 0x" << std::hex << byte;
  }
}

// The fold, a byte at a time, against its plainest statement; and the eight
// lanes at once against it, every byte in every lane beside bytes of every
// kind.
TEST(FoldTest, FoldByteFoldsOnlyTheSmallLetters) {
  for (int byte = 0; byte < 256; ++byte) {
    const int expected = byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte;
    EXPECT_EQ(internal::FoldByte(static_cast<unsigned char>(byte)), expected)
        << "byte 0x" << std::hex << byte;
  }
}

TEST(FoldTest, EightLanesFoldAsEachByte) {
  for (int lane = 0; lane < 8; ++lane) {
    for (int byte = 0; byte < 256; ++byte) {
      unsigned char bytes[8];
      for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(byte * 5 + i * 37);
      bytes[lane] = static_cast<unsigned char>(byte);
      unsigned char folded[8];
      for (int i = 0; i < 8; ++i) folded[i] = internal::FoldByte(bytes[i]);
      ASSERT_EQ(internal::Fold(internal::Load8(bytes)), internal::Load8(folded))
          << "byte 0x" << std::hex << byte << " in lane " << std::dec << lane;
    }
  }
}

TEST(WordKeyTest, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(WordKey("azAZ@[`{\xe8\xc8"), "AZAZ@[`{\xe8\xc8");
}

TEST(CompareKeysTest, Examples) {
  EXPECT_LT(CompareKeys("Casal", "casale"), 0);
  EXPECT_LT(CompareKeys("Zebra", "zucca"), 0);
  EXPECT_EQ(CompareKeys("NOTTE", "notte"), 0);
  EXPECT_LT(CompareKeys("zzzzzzzz", "_parola"), 0);
  EXPECT_LT(CompareKeys("zucca",
                        "\xc8"
                        "ccoci"),
            0);
  EXPECT_NE(CompareKeys("\xe8", "\xc8"), 0);  // accented letters keep their case
  EXPECT_LT(CompareKeys("abcdefgh", "abcdefghi"), 0);
  EXPECT_GT(CompareKeys("abcdefghij", "abcdefgh"), 0);
}

// Every pair of bytes at every place of an eight-byte load, in a partial
// load, a whole one and one followed by more: CompareKeys agrees with the
// keys compared as strings, and words with equal keys hash alike and are
// found equal by NotInList and the ordering.
TEST(CompareKeysTest, EveryBytePairAtEveryOffset) {
  const std::string before =
      "mA\xe0z@\x7f"
      "Z`";
  const std::string after("q\x80{Yb[\0a~", 9);
  for (std::size_t offset = 0; offset < 8; ++offset) {
    for (std::size_t tail : {std::size_t{0}, std::size_t{3}, std::size_t{9}}) {
      std::string x = before.substr(0, offset) + ' ' + after.substr(0, tail);
      std::string y = x;
      const std::string shorter = before.substr(0, offset);
      for (int a = 0; a < 256; ++a) {
        x[offset] = static_cast<char>(a);
        ASSERT_EQ(CompareKeys(x, shorter), 1) << "byte 0x" << std::hex << a << " at " << offset;
        ASSERT_EQ(CompareKeys(shorter, x), -1) << "byte 0x" << std::hex << a << " at " << offset;
        for (int b = 0; b < 256; ++b) {
          y[offset] = static_cast<char>(b);
          const int expected = PlainCompare(x, y);
          ASSERT_EQ(CompareKeys(x, y), expected)
              << "bytes 0x" << std::hex << a << " and 0x" << b << " at " << std::dec << offset
              << ", " << tail << " bytes after";
          if (expected != 0) continue;
          ASSERT_EQ(internal::HashKey(x), internal::HashKey(y))
              << "bytes 0x" << std::hex << a << " and 0x" << b << " at " << std::dec << offset;
          ASSERT_FALSE(NotInList(y, PackedStrings{x}));
          ASSERT_EQ(OrderWords(PackedStrings{x, y}, {}).ToVector(), Words{x});
          ASSERT_EQ(OrderWords(PackedStrings{y}, PackedStrings{x}).size(), 0u);
        }
      }
    }
  }
}

TEST(NotInListTest, ComparesKeys) {
  const PackedStrings list{"Albero", "casale"};
  EXPECT_FALSE(NotInList("albero", list));
  EXPECT_FALSE(NotInList("CASALE", list));
  EXPECT_TRUE(NotInList("Casal", list));
  EXPECT_TRUE(NotInList("alberi", PackedStrings{}));
}

}  // namespace
}  // namespace words
