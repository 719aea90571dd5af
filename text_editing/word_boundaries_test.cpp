/*
 * Pins down, with hand-worked byte offsets, which bytes make a word, what a double-click selects
 * and where Ctrl+Left and Ctrl+Right land. Ranges are half-open, so an empty one has equal ends.
 * The last two tests cover the scan limit and a text held in two pieces.
 */
#include "text_editing/word_boundaries.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace text_editing {
namespace {

TEST(WordBoundariesTest, WordBytesAreTheLettersAndDigits) {
  // Independent definition: the letters and digits of Windows-1252 as
  // Unicode classes them, listed by hand from the code page's table.
  const std::string high_letters =
      "\x83\x8a\x8c\x8e\x9a\x9c\x9e\x9f\xaa\xb5\xba"
      "\xc0\xc1\xc2\xc3\xc4\xc5\xc6\xc7\xc8\xc9\xca\xcb\xcc\xcd\xce\xcf"
      "\xd0\xd1\xd2\xd3\xd4\xd5\xd6\xd8\xd9\xda\xdb\xdc\xdd\xde\xdf"
      "\xe0\xe1\xe2\xe3\xe4\xe5\xe6\xe7\xe8\xe9\xea\xeb\xec\xed\xee\xef"
      "\xf0\xf1\xf2\xf3\xf4\xf5\xf6\xf8\xf9\xfa\xfb\xfc\xfd\xfe\xff";
  // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
  // never end.
  for (int b = 0; b < 256; ++b) {
    const bool expected = b < 128 ? std::isalnum(b) != 0
                                  : high_letters.find(static_cast<char>(b)) != std::string::npos;
    EXPECT_EQ(IsWordByte(static_cast<unsigned char>(b)), expected) << "byte 0x" << std::hex << b;
  }
}

TEST(WordBoundariesTest, WordAt) {
  const std::string text = "l'\xe8t\xe0 dei  cani,\r\n\r\nfine";
  // l0 '1 è2 t3 à4 blank5, blanks 9-10, comma 15, CR LF 16 and 18, "fine" 20-24
  struct Case {
    const char* name;
    std::size_t offset;
    TextRange word;
  };
  const Case cases[] = {
      {"an accented word", 3, {2, 5}},
      {"its first letter", 2, {2, 5}},
      {"an apostrophe alone", 1, {1, 2}},
      {"a run of blanks", 10, {9, 11}},
      {"punctuation alone", 15, {15, 16}},
      {"the end of a line takes the character before", 16, {15, 16}},
      {"between CR and LF is the end of the line", 17, {15, 16}},
      {"an empty line", 18, {18, 18}},
      {"the end of the text", 24, {20, 24}},
      {"past the end", 99, {20, 24}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WordAt(text, c.offset), c.word) << c.name;
  }
  EXPECT_EQ(WordAt("", 0), TextRange::At(0));
}

TEST(WordBoundariesTest, CtrlRightAndCtrlLeft) {
  const std::string text = "uno, due  tre\r\n\r\n  quattro";
  //                        0    5   9   13  15 17 19
  std::vector<std::size_t> right;
  // Each answer is the next start, so a call that did not advance would loop forever. From 15, the
  // empty line, the step goes to 17, the next line's start, and only then over its blanks to 19.
  // The final stop, 26, ends the loop unrecorded.
  for (std::size_t at = 0; at < text.size(); at = NextWordStart(text, at)) right.push_back(at);
  EXPECT_EQ(right, (std::vector<std::size_t>{0, 5, 10, 13, 15, 17, 19}));
  std::vector<std::size_t> left;
  // Going back, 0 is the stop left unrecorded.
  for (std::size_t at = text.size(); at > 0; at = PreviousWordStart(text, at)) left.push_back(at);
  EXPECT_EQ(left, (std::vector<std::size_t>{26, 19, 17, 15, 13, 10, 5}));
  EXPECT_EQ(NextWordStart(text, 99), text.size());
  EXPECT_EQ(PreviousWordStart(text, 0), 0u);
  EXPECT_EQ(NextWordStart(text, 14), 15u) << "between CR and LF counts as before the CR";
}

TEST(WordBoundariesTest, AHugeRunWithoutWordsIsScannedInPieces) {
  const std::string text(3 * kMaxWordScan, '.');
  EXPECT_EQ(NextWordStart(text, 0), kMaxWordScan);
  EXPECT_EQ(PreviousWordStart(text, text.size()), text.size() - kMaxWordScan);
  const std::string word(3 * kMaxWordScan, 'a');
  // The limit holds for each direction separately: from 65541 the scan reaches back to 5 and
  // forward to 131077, so a selection can be twice kMaxWordScan wide.
  const TextRange w = WordAt(word, kMaxWordScan + 5);
  EXPECT_EQ(w, (TextRange{5, 2 * kMaxWordScan + 5}));
}

TEST(WordBoundariesTest, WorksAcrossTheGap) {
  // The same text in two pieces, split inside a word.
  const ByteSpan split("uno, d", "ue  tre");
  // Offset 5 is the first piece's last byte, so the word's end, 8, lies in the second.
  EXPECT_EQ(WordAt(split, 5), (TextRange{5, 8}));
  EXPECT_EQ(NextWordStart(split, 5), 10u);
  EXPECT_EQ(PreviousWordStart(split, 7), 5u);
}

}  // namespace
}  // namespace text_editing
