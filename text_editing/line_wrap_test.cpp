/*
 * Checks where rows break, how wide a run is and which position lies nearest to an x, mostly with
 * widths small enough to add up by hand. Lines are walked by feeding the answer of NextRowStart
 * back in as the next `from`, so a walk ends only if the answers keep growing. Lines go in as one
 * string, except in the gap test, which holds the answers for the same bytes in two pieces against
 * those for one.
 */
#include "text_editing/line_wrap.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

namespace text_editing {
namespace {

// The rows of `line` as strings.
std::vector<std::string> Rows(std::string_view line, const AdvanceWidths& widths, int width) {
  std::vector<std::string> rows;
  // NextRowStart answers 0 for an empty line, which the loop would report as a row without a
  // character; an empty line is one empty row instead.
  if (line.empty()) return {""};
  std::size_t from = 0;
  do {
    const std::size_t next = NextRowStart(line, from, widths, width);
    EXPECT_GT(next, from) << "a row must hold a character";
    // EXPECT_GT records a failure and goes on, so without this break a row that does not advance
    // would loop forever.
    if (next <= from) break;
    rows.emplace_back(line.substr(from, next - from));
    from = next;
  } while (from < line.size());
  return rows;
}

using Strings = std::vector<std::string>;

TEST(LineWrapTest, BreaksRows) {
  const AdvanceWidths one(1);
  struct Case {
    const char* name;
    std::string line;
    int width;
    Strings rows;
  };
  // With width 1 for each byte, x is the count of bytes on the row. "uno    due" at 5: the blank
  // at index 5 brings x to 6, and the row takes the blanks up to index 7. "ab c" at 0: "a" stays
  // alone because a row keeps one character, then "b" takes the blank after it along.
  const Case cases[] = {
      {"fits", "uno due", 7, {"uno due"}},
      {"breaks after the blank", "uno due tre", 8, {"uno due ", "tre"}},
      {"a word exactly filling the row", "uno due", 3, {"uno ", "due"}},
      {"blanks at the end hang", "uno    due", 5, {"uno    ", "due"}},
      {"a long word breaks at the width",
       "precipitevolissimevolmente",
       10,
       {"precipitev", "olissimevo", "lmente"}},
      {"a long word after a short one",
       "a precipitevolissimevolmente",
       10,
       {"a ", "precipitev", "olissimevo", "lmente"}},
      {"blanks at the start stay", "  uno", 4, {"  ", "uno"}},
      {"tabs are blanks", "uno\tdue", 4, {"uno\t", "due"}},
      {"no-break space is no blank",
       "uno\xa0"
       "due",
       4,
       {"uno\xa0", "due"}},
      {"width under one character", "ab c", 0, {"a", "b ", "c"}},
      {"empty line", "", 10, {""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Rows(c.line, one, c.width), c.rows) << c.name;
  }
}

TEST(LineWrapTest, UsesEachBytesWidth) {
  AdvanceWidths widths(10);
  widths.Set('i', 4);
  widths.Set('m', 16);
  widths.Set(0xE0, 12);  // à
  // Five i's and the blank make 20 + 10 = 30, the first m 46, the second 62: over 60, so the row
  // breaks before the word, at index 6.
  EXPECT_EQ(Rows("iiiii mm", widths, 60), (Strings{"iiiii ", "mm"}));
  EXPECT_EQ(Rows("mmmm", widths, 40), (Strings{"mm", "mm"}));
  EXPECT_EQ(Rows("\xe0\xe0\xe0", widths, 24), (Strings{"\xe0\xe0", "\xe0"}));
  // Set() raises 0 to 1. At() takes an entry of 0 for a tab at tab stops, and would compute a
  // remainder by a distance of 0 here.
  widths.Set('x', 0);
  EXPECT_EQ(widths.At('x', 0), 1) << "no character is narrower than 1";
  EXPECT_EQ(RunWidth("mi\xe0!", 0, 3, widths), 16 + 4 + 12);
}

TEST(LineWrapTest, TabsReachTheNextStopFromTheRowsLeftEdge) {
  AdvanceWidths widths(1);
  EXPECT_EQ(RunWidth("a\tb", 0, 3, widths), 3) << "no stops: a tab is as wide as the table says";
  widths.SetTabStops(4);
  EXPECT_EQ(widths.At('\t', 0), 4);
  EXPECT_EQ(widths.At('\t', 3), 1);
  EXPECT_EQ(widths.At('\t', 4), 4) << "a tab at a stop goes on to the next one";
  // The a ends at 1, the tab adds 4 - 1 = 3 to reach the stop at 4, and the b ends at 5.
  EXPECT_EQ(RunWidth("a\tb", 0, 3, widths), 5);
  EXPECT_EQ(RunWidth("abcde\tb", 0, 7, widths), 9);
  // Measured from the row's start: the same tab is wider when a row starts
  // just before it.
  EXPECT_EQ(RunWidth("abcde\tb", 4, 7, widths), 5);
  // The caret lands before or after a tab by its nearer edge.
  EXPECT_EQ(PositionAtX("a\tb", 0, 3, 2, widths), 1u);
  // The tab spans 1 to 4 and its half is (3 + 1) / 2 = 2. At x = 3 the distance from its left edge
  // is 2, no longer under the half, so the position after it wins.
  EXPECT_EQ(PositionAtX("a\tb", 0, 3, 3, widths), 2u);
  EXPECT_EQ(PositionAtX("a\tb", 0, 3, 4, widths), 2u);
  // Tabs are blanks: a row breaks after them, and one at the end of a row
  // hangs past the width.
  EXPECT_EQ(Rows("ab\tcd\tef", widths, 8), (Strings{"ab\tcd\t", "ef"}));
  // The second tab runs from 6 to 8, past 7, but as a blank it hangs and the row still ends after
  // it.
  EXPECT_EQ(Rows("ab\tcd\tef", widths, 7), (Strings{"ab\tcd\t", "ef"}));
  // The d ends at 6, past 5, so the row goes back to the start of its word, index 3. The next row
  // counts its stops from 0 again: its tab runs from 2 to 4.
  EXPECT_EQ(Rows("ab\tcd\tef", widths, 5), (Strings{"ab\t", "cd\t", "ef"}));
  // A tab's own width counts again once the stops go.
  widths.Set('\t', 2);
  // While stops are set, the new width of 2 is only remembered: the tab still reaches the stop at
  // 4, 3 away from 1.
  EXPECT_EQ(widths.At('\t', 1), 3);
  widths.SetTabStops(0);
  EXPECT_EQ(widths.At('\t', 1), 2);
}

TEST(LineWrapTest, ALongLineIsBrokenARowAtATime) {
  // Ten megabytes without a break: each row costs only its own bytes, and the
  // rows cover the line exactly.
  const std::string line(10 << 20, 'x');
  const AdvanceWidths widths(7);
  std::size_t from = 0;
  std::size_t rows = 0;
  while (from < line.size()) {
    const std::size_t next = NextRowStart(line, from, widths, 700);
    // 700 / 7 = 100 characters to a row; the last row has the 60 bytes left of 10485760.
    ASSERT_EQ(next - from, std::min<std::size_t>(100, line.size() - from));
    from = next;
    ++rows;
  }
  EXPECT_EQ(rows, (line.size() + 99) / 100);
}

TEST(LineWrapTest, HugeBlankRunsHangOnlySoFar) {
  const std::string line = "a" + std::string(3 * kMaxHangingBlanks, ' ') + "b";
  const Strings rows = Rows(line, AdvanceWidths(1), 10);
  // Rows 0 and 1 take 1034 bytes each: 10 that fit and 1024 that hang. Row 2 takes the 1005 blanks
  // left, which leaves the b a row of its own.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].size(), 10 + kMaxHangingBlanks) << "a, nine blanks that fit, then hanging";
  EXPECT_EQ(rows.back(), "b");
}

TEST(LineWrapTest, BreaksAcrossTheGapAsInOnePiece) {
  std::mt19937 random(3);
  AdvanceWidths widths(3);
  widths.Set(' ', 2);
  widths.Set('m', 5);
  widths.SetTabStops(7);
  for (int round = 0; round < 500; ++round) {
    std::string line(random() % 60, ' ');
    for (char& c : line) c = " \tamx"[random() % 5];
    const int width = static_cast<int>(random() % 30);
    // The cut may fall at either end, leaving one piece empty. Rows then start in the head with no
    // tail, in the head with a tail after it, or in the tail, which are the three ways through
    // NextRowStart.
    const std::size_t cut = random() % (line.size() + 1);
    const ByteSpan split(std::string_view(line).substr(0, cut), std::string_view(line).substr(cut));
    for (std::size_t from = 0; from < line.size();) {
      const std::size_t next = NextRowStart(line, from, widths, width);
      ASSERT_EQ(NextRowStart(split, from, widths, width), next)
          << "'" << line << "' cut at " << cut << ", width " << width << ", row at " << from;
      from = next;
    }
  }
}

TEST(LineWrapTest, PositionAtX) {
  AdvanceWidths widths(10);
  const std::string_view row = "abc";
  EXPECT_EQ(PositionAtX(row, 0, 3, -5, widths), 0u);
  EXPECT_EQ(PositionAtX(row, 0, 3, 4, widths), 0u);
  // Half of 10 is (10 + 1) / 2 = 5 in integers, so 4 is still on the left side of the a and 5, the
  // exact middle, goes to the right.
  EXPECT_EQ(PositionAtX(row, 0, 3, 5, widths), 1u);
  EXPECT_EQ(PositionAtX(row, 0, 3, 24, widths), 2u);
  EXPECT_EQ(PositionAtX(row, 0, 3, 99, widths), 3u);
  EXPECT_EQ(PositionAtX(row, 1, 3, 6, widths), 2u) << "measured from the row's start";
}

// Any x has an answer, the largest and smallest included, and a character of
// odd width splits between its two sides at its middle.
TEST(LineWrapTest, PositionAtXTakesAnyX) {
  struct Case {
    const char* name;
    int width;
    long long x;
    std::size_t position;
  };
  // LLONG_MAX / 2 + 1 is the smallest x whose double would overflow. At width INT_MAX the half is
  // 2^30, worked out in long long because INT_MAX + 1 does not fit an int; INT_MAX / 2 is one less
  // and stays left.
  const Case cases[] = {
      {"the largest x", 10, LLONG_MAX, 3},
      {"just over half the largest", 10, LLONG_MAX / 2 + 1, 3},
      {"the smallest x", 10, LLONG_MIN, 0},
      {"odd width, left of the middle", 3, 1, 0},
      {"odd width, right of the middle", 3, 2, 1},
      {"on the middle of an even width", 4, 2, 1},
      {"widest characters, left of the middle", INT_MAX, INT_MAX / 2, 0},
      {"widest characters, right of the middle", INT_MAX, INT_MAX / 2 + 1, 1},
      {"widest characters, past the row", INT_MAX, 3LL * INT_MAX, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PositionAtX("abc", 0, 3, c.x, AdvanceWidths(c.width)), c.position) << c.name;
  }
}

}  // namespace
}  // namespace text_editing
