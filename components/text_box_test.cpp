#include "components/text_box.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <string>

namespace components {
namespace {

std::string AllBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

// A box of the memo's size, shown (offscreen) so that it has a viewport.
class TextBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    box_.resize(297, 305);
    box_.show();
  }

  // The rows on screen as text.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (const TextBox::Row& row : box_.RowsOnScreen()) {
      rows.emplace_back(box_.Text().substr(row.start, row.end - row.start));
    }
    return rows;
  }
  int Width(std::string_view bytes) const {
    int x = 0;
    for (unsigned char b : bytes) x += box_.AdvanceWidths()[b];
    return x;
  }

  TextBox box_;
};

TEST_F(TextBoxTest, EveryByteSurvivesSetTextAndText) {
  // Every byte but CR and LF as it stands, then the line breaks in every form.
  std::string bytes = AllBytes();
  bytes.erase(0x0d, 1);
  bytes.erase(0x0a, 1);
  box_.SetText(bytes);
  ASSERT_EQ(box_.Text().size(), 254u);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    EXPECT_EQ(box_.Text()[i], bytes[i])
        << "byte 0x" << std::hex << int(static_cast<unsigned char>(bytes[i]));
  }
  box_.SetText("a\rb\nc\r\nd\n\re\r");
  EXPECT_EQ(box_.Text(), "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n");
  box_.SetText("");
  EXPECT_EQ(box_.Text(), "");
}

// Each row is as long as the rule allows: it fits the width (blanks at its
// end hang), and it breaks after a blank unless its word alone is too wide.
void ExpectWrapped(std::string_view text, const std::vector<std::string>& rows, int width,
                   const std::array<int, 256>& widths) {
  auto measure = [&](std::string_view bytes) {
    int x = 0;
    for (unsigned char b : bytes) x += widths[b];
    return x;
  };
  auto is_blank = [](char c) { return c == ' ' || c == '\t'; };
  std::string joined;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::string& row = rows[r];
    SCOPED_TRACE("row " + std::to_string(r) + ": \"" + row + "\"");
    ASSERT_FALSE(row.empty());
    std::string_view ink = row;
    while (!ink.empty() && is_blank(ink.back())) ink.remove_suffix(1);
    EXPECT_TRUE(measure(ink) <= width || ink.size() == 1);
    joined += row;
    if (r + 1 == rows.size()) break;
    // What follows the row, up to the next blank: it did not fit.
    std::string_view rest = text.substr(joined.size());
    const std::size_t word_end = std::min(rest.find_first_of(" \t"), rest.size());
    if (is_blank(row.back())) {
      EXPECT_GT(measure(row) + measure(rest.substr(0, word_end)), width);
    } else {
      EXPECT_EQ(row.find_first_of(" \t"), std::string::npos);  // a word cut at the width
      EXPECT_GT(measure(row) + measure(rest.substr(0, 1)), width);
    }
  }
  EXPECT_EQ(joined, text.substr(0, joined.size()));
}

struct WrapCase {
  const char* name;
  std::string text;
};

class TextBoxWrapTest : public TextBoxTest, public testing::WithParamInterface<WrapCase> {};

TEST_P(TextBoxWrapTest, RowsFitTheWidthAndResizeWrapsThemAnew) {
  const std::string& text = GetParam().text;
  box_.SetText(text);
  for (int width : {297, 180, 90, 400}) {
    SCOPED_TRACE("box width " + std::to_string(width));
    box_.resize(width, 305);
    const std::vector<std::string> rows = Rows();
    ASSERT_FALSE(rows.empty());
    ExpectWrapped(text, rows, box_.WrapWidth(), box_.AdvanceWidths());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextBoxWrapTest,
    testing::Values(
        WrapCase{"LongWord", "corto " + std::string(200, 'x') + " fine"},
        WrapCase{"LongLineOfWords",
                 "Nel mezzo del cammin di nostra vita mi ritrovai per una selva oscura, "
                 "ch\x92la diritta via era smarrita. Ahi quanto a dir qual era \xe8 cosa dura "
                 "esta selva selvaggia e aspra e forte"},
        WrapCase{"BlanksHangAtTheRowEnd", "uno" + std::string(300, ' ') + "due"},
        WrapCase{"EveryByte", AllBytes().substr(0x0e)}),
    [](const testing::TestParamInfo<WrapCase>& info) { return info.param.name; });

TEST_F(TextBoxTest, LinesAndEmptyLinesAreRowsOfTheirOwn) {
  box_.SetText("uno\r\n\r\ndue\r\n");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"uno", "", "due", ""}));
}

TEST_F(TextBoxTest, RowsArePaintedWhereTheyAre) {
  box_.SetText("MMMM\r\n\r\nMMMM");
  const QImage image = box_.viewport()->grab().toImage();
  const QColor base = box_.palette().color(QPalette::Base);
  const int height = box_.fontMetrics().height();
  auto inked = [&](int row) {
    for (int y = TextBox::kMargin + row * height; y < TextBox::kMargin + (row + 1) * height; ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (image.pixelColor(x, y) != base) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(inked(0));
  EXPECT_FALSE(inked(1));
  EXPECT_TRUE(inked(2));
  EXPECT_FALSE(inked(3));
}

// A line far longer than a wrap segment, with no blank at all: the view goes to
// its end and back by the scroll bar without wrapping it whole.
TEST_F(TextBoxTest, ScrollsThroughALineOfMegabytes) {
  std::string text(3 * TextBox::kWrapSegment + 1000, 'x');
  for (std::size_t i = 0; i < text.size(); i += 7) text[i] = 'i';
  box_.SetText(text);
  QScrollBar* bar = box_.verticalScrollBar();
  EXPECT_EQ(box_.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(box_.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum());
  std::vector<TextBox::Row> rows = box_.RowsOnScreen();
  EXPECT_EQ(rows.back().end, text.size());
  for (std::size_t r = 1; r < rows.size(); ++r) EXPECT_EQ(rows[r].start, rows[r - 1].end);

  // One step up is one row up.
  const std::size_t top = rows.front().start;
  bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
  rows = box_.RowsOnScreen();
  EXPECT_LT(rows.front().start, top);
  EXPECT_EQ(rows.front().end, top);

  // In the middle, rows start where the one before ends.
  bar->setValue(bar->maximum() / 2);
  rows = box_.RowsOnScreen();
  EXPECT_GT(rows.front().start, 0u);
  for (std::size_t r = 1; r < rows.size(); ++r) EXPECT_EQ(rows[r].start, rows[r - 1].end);
  bar->setValue(0);
  EXPECT_EQ(box_.RowsOnScreen().front().start, 0u);
}

}  // namespace
}  // namespace components
