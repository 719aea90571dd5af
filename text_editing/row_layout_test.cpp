#include "text_editing/row_layout.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace text_editing {
namespace {

using Strings = std::vector<std::string>;

// The starts of `rows` in `text`, read as the rows of its lines in order: an
// empty row is an empty line, and a row that ends at a CR LF ends its line.
std::vector<std::size_t> StartsOf(std::string_view text, const Strings& rows) {
  std::vector<std::size_t> starts;
  std::size_t at = 0;
  for (const std::string& row : rows) {
    starts.push_back(at);
    EXPECT_EQ(text.substr(at, row.size()), row) << "the expected rows do not spell the text";
    at += row.size();
    if (text.substr(at, 2) == "\r\n") at += 2;
  }
  EXPECT_EQ(at, text.size()) << "the expected rows do not spell the text";
  return starts;
}

struct RowsCase {
  const char* name;
  std::string text;
  int width;
  std::size_t segment;
  Strings rows;
};

TEST(RowLayoutTest, FindsTheRowsForwardBackwardAndAtEveryPosition) {
  const RowsCase cases[] = {
      {"empty text", "", 10, 64, {""}},
      {"one row", "uno due", 10, 64, {"uno due"}},
      {"wrapped after a blank", "uno due tre", 8, 64, {"uno due ", "tre"}},
      {"lines and empty lines", "a\r\n\r\nb\r\n", 10, 64, {"a", "", "b", ""}},
      {"a wrapped line, then another", "uno due\r\ntre", 4, 64, {"uno ", "due", "tre"}},
      {"blanks hang at the row's end", "uno    due", 5, 64, {"uno    ", "due"}},
      {"a word wider than the row", "abcdefgh ij", 3, 64, {"abc", "def", "gh ", "ij"}},
      {"a long line in segments", "abcdefghij", 100, 4, {"abcd", "efgh", "ij"}},
      {"a line filling its segments exactly", "abcdefgh\r\nx", 100, 4, {"abcd", "efgh", "x"}},
      {"segments wrapped each from its start", "ab cd ef gh", 3, 6, {"ab ", "cd ", "ef ", "gh"}},
      {"a segment boundary inside a word", "abcdefgh ij", 100, 4, {"abcd", "efgh", " ij"}},
      {"a segment of one byte", "abc\r\n", 100, 1, {"a", "b", "c", ""}},
  };
  for (const RowsCase& c : cases) {
    SCOPED_TRACE(c.name);
    TextDocument document;
    document.SetText(c.text);
    RowLayout layout(document, c.segment);
    layout.SetWidth(c.width);
    const std::vector<std::size_t> starts = StartsOf(c.text, c.rows);

    Strings forward;
    for (const RowPlace& row : layout.RowsFrom(0, 1000)) {
      forward.push_back(c.text.substr(row.start, row.end - row.start));
    }
    EXPECT_EQ(forward, c.rows);
    EXPECT_EQ(layout.RowsFrom(0, 2).size(), std::min<std::size_t>(2, c.rows.size()));

    std::vector<std::size_t> backward = {starts.back()};
    for (std::size_t row = starts.back(); layout.PreviousRow(row, &row);) backward.push_back(row);
    EXPECT_EQ(std::vector<std::size_t>(backward.rbegin(), backward.rend()), starts);

    // Each position is in the row it starts or lies inside of, or at the end
    // of its line's last row.
    for (std::size_t pos = 0; pos <= c.text.size(); ++pos) {
      if (pos > 0 && c.text[pos - 1] == '\r') continue;  // between CR and LF
      std::size_t r = starts.size() - 1;
      while (starts[r] > pos) --r;
      const RowPlace place = layout.PlaceAt(pos);
      EXPECT_EQ(place.start, starts[r]) << "position " << pos;
      EXPECT_EQ(place.end, starts[r] + c.rows[r].size()) << "position " << pos;
    }
  }
}

TEST(RowLayoutTest, PositionsOutsideTheTextAreClampedOnce) {
  TextDocument document;
  document.SetText("ab\r\ncd");
  RowLayout layout(document);
  layout.SetWidth(100);
  struct Case {
    std::size_t asked, position, row_start;
    long long x;
    int width;
  };
  const Case cases[] = {
      {1, 1, 0, 1, 1},     // a character
      {2, 2, 0, 2, 0},     // a line's end
      {3, 2, 0, 2, 0},     // between CR and LF: before the CR
      {6, 6, 4, 2, 0},     // the text's end
      {600, 6, 4, 2, 0},   // past it
      {~0ull, 6, 4, 2, 0}  // far past it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("position " + std::to_string(c.asked));
    const CharacterPlace place = layout.CharacterAt(c.asked);
    EXPECT_EQ(place.position, c.position);
    EXPECT_EQ(place.row.start, c.row_start);
    EXPECT_EQ(place.x, c.x);
    EXPECT_EQ(place.width, c.width);
    EXPECT_EQ(layout.PlaceAt(c.asked).start, c.row_start);
  }
}

// Widths: "i" 1, "m" 3, everything else 2; tab stops every 8.
AdvanceWidths TestWidths() {
  AdvanceWidths widths(2);
  widths.Set('i', 1);
  widths.Set('m', 3);
  widths.SetTabStops(8);
  return widths;
}

TEST(RowLayoutTest, XOfAPositionAndThePositionNearestAnX) {
  struct Case {
    const char* name;
    std::string text;
    int width;
    std::size_t row_of;                                      // a position in the row looked at
    std::vector<long long> x_of;                             // of each position of the row
    std::vector<std::pair<long long, std::size_t>> nearest;  // x, position
  };
  const Case cases[] = {
      {"widths of the table",
       "mia",
       100,
       0,
       {0, 3, 4, 6},
       {{0, 0}, {1, 0}, {2, 1}, {5, 3}, {99, 3}}},
      {"a tab reaches the stop", "a\tb", 100, 0, {0, 2, 8, 10}, {{7, 2}, {9, 3}, {-5, 0}}},
      // Rows "ab ", "cd" at width 5: past the end of the first row the caret
      // stays on it, before its hanging blank's end.
      {"the end of a wrapped row", "ab cd", 5, 0, {0, 2, 4, 6}, {{1, 1}, {5, 2}, {100, 2}}},
      {"the last row of a line", "ab cd", 5, 3, {0, 2, 4}, {{100, 5}, {2, 4}}},
      // Rows "abcdef " and "ab\tb": the tab's stop counts from its own row.
      {"a tab in a later row",
       "abcdef ab\tb",
       12,
       8,
       {0, 2, 4, 8, 10},
       {{5, 9}, {7, 10}, {100, 11}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextDocument document;
    document.SetText(c.text);
    RowLayout layout(document);
    layout.SetAdvanceWidths(TestWidths());
    layout.SetWidth(c.width);
    const RowPlace row = layout.PlaceAt(c.row_of);
    ASSERT_EQ(row.end - row.start + 1, c.x_of.size());
    for (std::size_t i = 0; i < c.x_of.size(); ++i) {
      EXPECT_EQ(layout.XOf(row, row.start + i), c.x_of[i]) << "position " << row.start + i;
    }
    EXPECT_EQ(layout.XOf(row, row.end + 10), c.x_of.back()) << "past the row: at its end";
    for (const auto& [x, pos] : c.nearest) {
      EXPECT_EQ(layout.PositionInRow(row, x), pos) << "x " << x;
    }
  }
}

TEST(RowLayoutTest, RowsAwayClicksAndEndsStopAtTheTextsEnds) {
  // Rows: "uno " 0, "due " 4, "tre" 8, "quat" 13, "tro" 17.
  TextDocument document;
  document.SetText("uno due tre\r\nquattro");
  RowLayout layout(document);
  layout.SetWidth(4);
  struct Case {
    std::size_t pos;
    long rows;
    std::size_t start;
  };
  const Case cases[] = {
      {5, 0, 4},   {5, 1, 8},   {5, 2, 13},  {5, -1, 0},      {5, 10, 17}, {5, -10, 0},
      {11, 1, 13}, {13, -1, 8}, {20, 0, 17}, {~0ull, -1, 13}, {0, -1, 0},  {20, 1, 17},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(layout.RowsAway(c.pos, c.rows), c.start) << c.pos << " by " << c.rows;
  }
  // Where a click lands: `rows` rows from a row, at `x`.
  struct Click {
    std::size_t row_start;
    long rows;
    long long x;
    std::size_t pos;
  };
  const Click clicks[] = {
      {0, 0, 0, 0},      {0, 1, 1, 5},
      {0, 1, 100, 7},  // past the end of a wrapped row: still on it
      {0, 2, 100, 11},   {0, 3, 2, 15},
      {0, 10, 0, 20},  // below the last row: the text's end
      {13, -1, 100, 11}, {17, -4, 1, 1},
      {4, -2, 5, 0},  // above the first row: the text's start
  };
  for (const Click& c : clicks) {
    EXPECT_EQ(layout.PositionAt(c.row_start, c.rows, c.x), c.pos)
        << c.rows << " rows from " << c.row_start << " at x " << c.x;
  }
  // Where End goes: before the blank a row broke at, before the last
  // character of a word cut at the width, at a line's end.
  const std::pair<std::size_t, std::size_t> ends[] = {{0, 3},   {5, 7},   {9, 11},
                                                      {11, 11}, {14, 16}, {20, 20}};
  for (const auto& [pos, end] : ends) EXPECT_EQ(layout.EndOfRow(pos), end) << "from " << pos;

  std::size_t row = 0;
  EXPECT_FALSE(layout.PreviousRow(0, &row));
  EXPECT_FALSE(layout.NextRow(17, &row));
  EXPECT_TRUE(layout.NextRow(8, &row));
  EXPECT_EQ(row, 13u);
}

// The rows a layout keeps must never outlive what they were wrapped for: a
// layout used all along answers as a new one does after every edit, width,
// font and document.
TEST(RowLayoutTest, KeptRowsFollowEditsWidthsFontsAndDocuments) {
  std::mt19937 random(16);
  const std::string pieces[] = {"uno ", "due", "  ", "\r\n", "x", "precipitevolissimevolmente"};
  const auto random_text = [&] {
    std::string text;
    for (int i = 0; i < 60; ++i) text += pieces[random() % std::size(pieces)];
    return text;
  };
  TextDocument first, second;
  first.SetText("uno due " + random_text());
  second.SetText("precipitevolissimevolmente " + random_text());
  RowLayout kept(first, 16);
  kept.SetWidth(6);
  kept.PlaceAt(0);
  const TextDocument* document = &first;
  for (int step = 0; step < 300; ++step) {
    // First a document in place of another at the same revision, then an
    // edit of the rows just looked at.
    switch (step == 0 ? 2 : step == 1 ? 3 : random() % 5) {
      case 0:
        kept.SetWidth(1 + static_cast<int>(random() % 12));
        break;
      case 1: {
        AdvanceWidths widths(1 + static_cast<int>(random() % 3));
        widths.Set(' ', 1 + static_cast<int>(random() % 3));
        kept.SetAdvanceWidths(widths);
        break;
      }
      case 2:
        // The other document, with as many revisions as this one may have.
        document = document == &first ? &second : &first;
        kept.SetDocument(*document);
        break;
      default: {
        TextDocument& edited = document == &first ? first : second;
        const std::size_t at = step == 1 ? 0 : random() % (edited.Size() + 1);
        edited.Replace({at, at + random() % 3},
                       pieces[step == 1 ? 0 : random() % std::size(pieces)], EditKind::kOther);
        break;
      }
    }
    RowLayout fresh(*document, 16);
    fresh.SetWidth(kept.Width());
    fresh.SetAdvanceWidths(kept.Widths());
    for (int probe = 0; probe < 8; ++probe) {
      const std::size_t pos = probe == 0 || probe == 7 ? 0 : random() % (document->Size() + 1);
      const RowPlace a = kept.PlaceAt(pos);
      const RowPlace b = fresh.PlaceAt(pos);
      ASSERT_EQ(a.start, b.start) << "step " << step << ", position " << pos;
      ASSERT_EQ(a.end, b.end) << "step " << step << ", position " << pos;
    }
  }
}

}  // namespace
}  // namespace text_editing
