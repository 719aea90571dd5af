/*
 * Checks the text functions against Qt's own answers over every byte value, and against tables of
 * small cases for the bounds. The searches run on lists with and without shared forms, because
 * FindItemStartingWith takes a different path for each and both must give the same index. The
 * writer tests fill an uninitialised string sized by the length function and compare the end
 * pointer, so a length that disagrees with what is written shows up.
 */
#include "components/list_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/windows1252_text.h"

namespace components {
namespace {

// The string is built with an explicit size of 1, so byte 0 also gives one character rather than
// an empty text.
QString CharOf(int byte) { return DecodeWindows1252(std::string(1, static_cast<char>(byte))); }

// Two bytes fold alike exactly when Qt's own comparison ignoring case calls
// their characters equal.
TEST(FoldedCharOfTest, AgreesWithQtsCaseInsensitiveComparisonForEveryPairOfBytes) {
  // All 65,536 ordered pairs are tried; the assertion ends the test at the first that disagrees,
  // and the message names both bytes.
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      const bool qt_equal = CharOf(a).compare(CharOf(b), Qt::CaseInsensitive) == 0;
      ASSERT_EQ(FoldedCharOf(static_cast<unsigned char>(a)) ==
                    FoldedCharOf(static_cast<unsigned char>(b)),
                qt_equal)
          << "bytes 0x" << std::hex << a << " and 0x" << b;
    }
  }
  // The pairs that matter most for Italian and its neighbours.
  EXPECT_EQ(FoldedCharOf(0xC8), FoldedCharOf(0xE8));  // È è
  EXPECT_EQ(FoldedCharOf(0x8A), FoldedCharOf(0x9A));  // Š š
  EXPECT_EQ(FoldedCharOf(0x9F), FoldedCharOf(0xFF));  // Ÿ ÿ
  // These two lie 0x20 apart, as "È" and "è" do, but are signs without case: folding by adding
  // 0x20 would wrongly join them.
  EXPECT_NE(FoldedCharOf(0xD7), FoldedCharOf(0xF7));  // × ÷
}

class FindItemTest : public testing::Test {
 protected:
  // The order matters, as the cases below name items by index: "cas" begins items 1, 2 and 9,
  // while item 3 ends in "à", item 5 begins with "È" and item 8 is "SŠ".
  containers::PackedStrings items_{"Albero",  "casale",  "Cascina",   "citt\xe0", "cosmo",
                                   "\xc8rba", "\tsedia", "\xb5micro", "S\x8a",    "Casa"};
};

TEST_F(FindItemTest, FindsTheFirstItemFromStartThatBeginsWithThePrefixIgnoringCase) {
  struct Case {
    const char* name;
    QString prefix;
    std::size_t start;
    std::ptrdiff_t found;
  };
  // Each row gives the prefix, the start and the index expected. From 5, "alb" fails on items 5 to
  // 9 and is found at 0 after the wrap; from 99, past the ten items, the search starts at 0
  // straight away. "Ā" folds to a character that no byte folds to, so it finds nothing.
  const std::vector<Case> cases = {
      {"from the top", "cas", 0, 1},
      {"the start row itself", "cas", 1, 1},
      {"on from the start", "cas", 2, 2},
      {"wrapping round", "cas", 3, 9},
      {"wrapping past the end", "alb", 5, 0},
      {"start beyond the end", "alb", 99, 0},
      {"capitals typed", "CITT", 0, 3},
      {"an accented capital for a small letter", QString::fromUtf8("CITTÀ"), 0, 3},
      {"a small letter for an accented capital", QString::fromUtf8("èr"), 0, 5},
      {"Š for š", QString::fromUtf8("sš"), 0, 8},
      {"Greek mu for the micro sign", QString::fromUtf8("μ"), 0, 7},
      {"a tab", "\t", 0, 6},
      {"the whole item", "cosmo", 0, 4},
      {"longer than every item", "cosmos", 0, -1},
      {"no item", "zz", 0, -1},
      {"nothing typed", "", 0, -1},
      {"a character the code page lacks", QString::fromUtf8("Ā"), 0, -1},
  };
  // The same items kept as a word list keeps them, each form once.
  containers::PackedStrings shared;
  // Interned in the same order, so the indexes expected are the same for both lists; the assertion
  // after the loop makes sure the path through the forms is really taken.
  for (std::size_t i = 0; i < items_.size(); ++i) shared.PushBackInterned(items_[i]);
  ASSERT_TRUE(shared.SharesForms());
  for (const Case& c : cases) {
    EXPECT_EQ(FindItemStartingWith(items_, c.prefix, c.start), c.found) << c.name;
    EXPECT_EQ(FindItemStartingWith(shared, c.prefix, c.start), c.found) << c.name << ", shared";
  }
  EXPECT_EQ(FindItemStartingWith(containers::PackedStrings{}, QStringLiteral("a"), 0), -1);
}

// In a list whose items share forms, the item found is the first from the
// start, not the first of its form.
TEST(FindItemSharedTest, FindsTheFirstItemFromStartWhateverItsForm) {
  containers::PackedStrings shared;
  for (const char* item : {"notte", "casale", "NOTTE", "notte", "casale"}) {
    shared.PushBackInterned(item);
  }
  // "notte" and "NOTTE" are two forms that both match. From 1 the answer is row 2, the other form;
  // from 4, a "casale", the search wraps to row 0. "cas" from 2 gives 4, although its form first
  // appears in row 1.
  EXPECT_EQ(FindItemStartingWith(shared, QStringLiteral("not"), 0), 0);
  EXPECT_EQ(FindItemStartingWith(shared, QStringLiteral("not"), 1), 2);
  EXPECT_EQ(FindItemStartingWith(shared, QStringLiteral("not"), 4), 0);
  EXPECT_EQ(FindItemStartingWith(shared, QStringLiteral("cas"), 2), 4);
  EXPECT_EQ(FindItemStartingWith(shared, QStringLiteral("zz"), 0), -1);
}

// Against the plain way: decode every item and ask Qt.
TEST(FindItemDifferentialTest, MatchesQtsStartsWithOnEveryByte) {
  containers::PackedStrings items;
  std::vector<QString> decoded;
  // Bytes go in from the highest down, so byte b lies at index 255 - b and a small letter comes
  // before its capital: "a" is at 158, "A" at 190. Either one typed must find 158.
  for (int b = 255; b >= 0; --b) {
    const std::string item = std::string(1, static_cast<char>(b)) + "x";
    items.PushBack(item);
    decoded.push_back(DecodeWindows1252(item));
  }
  for (int b = 0; b < 256; ++b) {
    // The capital "X" against the items' small "x" makes the second character pass through the
    // folding as well, not just the first.
    const QString prefix = CharOf(b) + QStringLiteral("X");
    std::ptrdiff_t expected = -1;
    for (std::size_t i = 0; i < decoded.size() && expected < 0; ++i) {
      if (decoded[i].startsWith(prefix, Qt::CaseInsensitive)) expected = std::ptrdiff_t(i);
    }
    EXPECT_EQ(FindItemStartingWith(items, prefix, 0), expected) << "byte 0x" << std::hex << b;
  }
}

TEST(MarkControlsTest, MarksControlCharactersOnlyAndKeepsTheLength) {
  EXPECT_EQ(MarkControls(QStringLiteral("tavolo\tsedia")), QString::fromUtf8("tavolo→sedia"));
  for (int b = 0; b < 256; ++b) {
    // Written out by value, independently of IsControlCharacter, which the code under test calls.
    const bool control =
        b < 0x20 || b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
    const QString marked = MarkControls(CharOf(b));
    // Stops here on a wrong size, since the next line reads the first character.
    ASSERT_EQ(marked.size(), 1);
    EXPECT_EQ(IsControlMark(marked[0]), control) << "byte 0x" << std::hex << b;
    if (!control) {
      EXPECT_EQ(marked, CharOf(b)) << "byte 0x" << std::hex << b;
    }
  }
}

TEST(WriteLinesTest, WritesEachItemsExactTextAndALineFeed) {
  // Includes an empty item, which must still give its own line feed, and byte 0x81, which must
  // come through as U+0081 and not as a mark.
  const containers::PackedStrings items{"tavolo\tsedia", "\x80\x81\x8a\x9f", "", "citt\xe0"};
  const std::size_t length = LinesLength(items, 0, items.size());
  QString text(static_cast<qsizetype>(length), Qt::Uninitialized);
  EXPECT_EQ(WriteLines(items, 0, items.size(), text.data()), text.data() + text.size());
  EXPECT_EQ(text, QString::fromUtf8("tavolo\tsedia\n€\u0081ŠŸ\n\ncittà\n"));
  // Items 1 and 2 have 4 and 0 bytes, plus two line feeds.
  EXPECT_EQ(LinesLength(items, 1, 3), 6u);
  EXPECT_EQ(LinesLength(items, 2, 2), 0u);
}

// What a row, a tooltip or a screen reader is given of an item: the item
// itself up to the bound, its start and "…" beyond it.
TEST(BoundedTextTest, AnItemUpToTheBoundComesWholeALongerOneCutWithAnEllipsis) {
  struct Case {
    const char* name;
    std::string item;
    std::size_t max_chars;
    QString cut;
  };
  // Byte 0x85 decodes to the same character as the mark: of "ab", 0x85, 0x85 the first three
  // characters are kept and the mark is added, giving two ellipses of different origin. With a
  // bound of 0 nothing is kept but the item still goes on, so the mark stands alone.
  const std::vector<Case> cases = {
      {"empty", "", 4, ""},
      {"shorter", "ab\xe0", 4, QString::fromUtf8("abà")},
      {"exactly the bound", "abcd", 4, "abcd"},
      {"one over", "abcde", 4, QString::fromUtf8("abcd…")},
      {"far over", std::string(1 << 20, 'x'), 3, QString::fromUtf8("xxx…")},
      {"a byte of the code page's own ellipsis kept", "ab\x85\x85", 3, QString::fromUtf8("ab……")},
      {"nothing allowed", "abc", 0, QString::fromUtf8("…")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeCut(c.item, c.max_chars), c.cut) << c.name;
    EXPECT_EQ(DecodePrefix(c.item, c.max_chars),
              DecodeWindows1252(std::string_view(c.item).substr(0, c.max_chars)))
        << c.name;
  }
}

TEST(TooltipLinesTest, MarksAndBreaksTheStartIntoLinesAndEndsACutWithAnEllipsis) {
  struct Case {
    const char* name;
    std::string item;
    const char* tip;
  };
  // Lines of 4 characters, 3 lines at most.
  const std::vector<Case> cases = {
      {"one line", "abc", "abc"},
      {"a full line", "abcd", "abcd"},
      {"two lines", "abcdef", "abcd\nef"},
      {"all the lines, full", "abcdefghijkl", "abcd\nefgh\nijkl"},
      {"one more", "abcdefghijklm", "abcd\nefgh\nijkl…"},
      {"marks, as the row shows them",
       "a\tb\x01"
       "cdefg",
       "a→b▯\ncdef\ng"},
      {"megabytes", std::string(1 << 24, 'z'), "zzzz\nzzzz\nzzzz…"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TooltipLines(c.item, 4, 3), QString::fromUtf8(c.tip)) << c.name;
  }
}

TEST(CountTextTest, SaysOnceAndTimes) {
  struct Case {
    std::uint32_t count;
    const char* text;
  };
  // The last case is the largest 32-bit count, which must not turn negative or lose digits.
  for (const Case& c : {Case{0, ""}, Case{1, "1 volta"}, Case{2, "2 volte"}, Case{12, "12 volte"},
                        Case{4'294'967'295u, "4294967295 volte"}}) {
    EXPECT_EQ(CountText(c.count), QString::fromUtf8(c.text)) << c.count;
  }
}

TEST(WriteCountedLinesTest, WritesEachItemATabItsCountAndALineFeed) {
  const containers::PackedStrings items{"tavolo\tsedia", "\x80\x81\x8a\x9f", "citt\xe0", "ignoto",
                                        "massimo"};
  // 10 checks that a final zero is kept, 0 that the column stays empty, and the last that all ten
  // digits of the largest count fit.
  const std::uint32_t counts[] = {12, 1, 10, 0, 4'294'967'295u};
  const std::size_t length = CountedLinesLength(items, counts, 0, items.size());
  QString text(static_cast<qsizetype>(length), Qt::Uninitialized);
  EXPECT_EQ(WriteCountedLines(items, counts, 0, items.size(), text.data()),
            text.data() + text.size());
  EXPECT_EQ(text, QString::fromUtf8("tavolo\tsedia\t12\n€\u0081ŠŸ\t1\ncittà\t10\nignoto\t\n"
                                    "massimo\t4294967295\n"));
  // A piece of the list, as a long copy writes it.
  EXPECT_EQ(CountedLinesLength(items, counts, 1, 3), 4u + 5 + 2 * 2 + 1 + 2);
  EXPECT_EQ(CountedLinesLength(items, counts, 2, 2), 0u);
}

}  // namespace
}  // namespace components
