#include "components/text_box.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QAccessibleTextInterface>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <string>

#include "components/application.h"
#include "components/text_box_accessible.h"
#include "components/work_in_pieces.h"
#include "encoding/windows1252.h"
#include "test_support/samples.h"

namespace components {
namespace {

using test_support::AddressSpaceCap;
using test_support::AllBytes;

// A box of the memo's size, shown (offscreen) so that it has a viewport.
class TextBoxTest : public testing::Test {
 protected:
  // Fixtures that override this call it first: rows, character rectangles and hit tests all depend
  // on the size and the viewport set up here.
  void SetUp() override {
    box_.resize(297, 305);
    box_.show();
  }

  // The rows on screen as text.
  std::vector<std::string> Rows() const {
    // Only the rows that fit on screen are collected, so a long text gives its beginning, not the
    // whole. A row's range leaves out its line break, so an empty line comes out as an empty
    // string.
    std::vector<std::string> rows;
    for (const TextBox::Row& row : box_.RowsOnScreen()) {
      rows.push_back(box_.Bytes().Sub(row.start, row.end).ToString());
    }
    return rows;
  }

  TextBox box_;
};

TEST_F(TextBoxTest, EveryByteSurvivesSetTextAndText) {
  // Every byte but CR and LF as it stands, then the line breaks in every form.
  std::string bytes = AllBytes();
  // The higher index goes first. Erasing 0x0a first would move the CR down to 0x0c, and the second
  // erase would then take out the wrong byte.
  bytes.erase(0x0d, 1);
  bytes.erase(0x0a, 1);
  box_.SetText(bytes);
  // 256 byte values less CR and LF. The size is asserted before the loop so that the indexing
  // below stays inside the text.
  ASSERT_EQ(box_.Text().size(), 254u);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    EXPECT_EQ(box_.Text()[i], bytes[i])
        << "byte 0x" << std::hex << int(static_cast<unsigned char>(bytes[i]));
  }
  // LF followed by CR is two line breaks, not one: "d\n\re" becomes "d", an empty line and "e".
  // Only CR followed by LF counts as a single break.
  box_.SetText("a\rb\nc\r\nd\n\re\r");
  EXPECT_EQ(box_.Text(), "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n");
  box_.SetText("");
  EXPECT_EQ(box_.Text(), "");
}

// Reading the text as it lies moves nothing, however an edit left it; only
// asking for it in one piece joins it up.
TEST_F(TextBoxTest, BytesReadsTheTextWhereItLies) {
  box_.SetText("uno due tre");
  box_.SetSelection(4, 4);
  // An insertion in the middle, so the text is left in two pieces with the gap between them. At
  // the very end of the text the tail would be empty and the checks below would show nothing.
  box_.Insert(u"e ");
  const TextBox& box = box_;
  const text_editing::ByteSpan before = box.Bytes();
  EXPECT_EQ(before, "uno e due tre");
  EXPECT_FALSE(before.tail.empty());  // the edit's gap lies in between
  const text_editing::ByteSpan again = box.Bytes();
  EXPECT_EQ(again.head.data(), before.head.data());
  EXPECT_EQ(again.tail.data(), before.tail.data());
  // This has to come after the pointer comparisons: asking for the text in one piece joins head
  // and tail, which is what the empty tail on the next line shows.
  EXPECT_EQ(box_.Text(), "uno e due tre");
  EXPECT_TRUE(box.Bytes().tail.empty());
}

// Each row is as long as the rule allows: it fits the width (blanks at its
// end hang), and it breaks after a blank unless its word alone is too wide.
void ExpectWrapped(std::string_view text, const std::vector<std::string>& rows, int width,
                   const text_editing::AdvanceWidths& widths) {
  // The running x is handed to the width look-up because a tab's width depends on where it starts.
  // A string is therefore measured from the left edge of a row; widths of single bytes cannot be
  // added up in another order.
  auto measure = [&](std::string_view bytes) {
    int x = 0;
    for (unsigned char b : bytes) x += widths.At(b, x);
    return x;
  };
  auto is_blank = [](char c) { return c == ' ' || c == '\t'; };
  std::string joined;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::string& row = rows[r];
    SCOPED_TRACE("row " + std::to_string(r) + ": \"" + row + "\"");
    // Holds only for texts without line breaks, since an empty line would be an empty row. The
    // joining of rows below relies on the same thing: nothing may lie between one row and the
    // next.
    ASSERT_FALSE(row.empty());
    std::string_view ink = row;
    while (!ink.empty() && is_blank(ink.back())) ink.remove_suffix(1);
    // A single character wider than the box still gets a row, otherwise wrapping could not move
    // on. A row of blanks alone has no ink, measures 0 and passes.
    EXPECT_TRUE(measure(ink) <= width || ink.size() == 1);
    joined += row;
    // The last row on screen is not checked for being full: it may end the text, and then nothing
    // follows that could have failed to fit.
    if (r + 1 == rows.size()) break;
    // What follows the row, up to the next blank: it did not fit.
    std::string_view rest = text.substr(joined.size());
    // When no blank follows, the search gives npos, and the minimum turns that into the whole rest
    // of the text.
    const std::size_t word_end = std::min(rest.find_first_of(" \t"), rest.size());
    // A row that ends in a blank broke between words, so the next word must be what did not fit. A
    // row "uno " before "due" is right only if "uno due" is wider than the box.
    if (is_blank(row.back())) {
      EXPECT_GT(measure(row) + measure(rest.substr(0, word_end)), width);
    } else {
      // A row ending in ink may be cut only inside a word that fills it from its start. Had it
      // held a blank, the break belonged after that blank. The next check then asks that not even
      // one more character would have fitted.
      EXPECT_EQ(row.find_first_of(" \t"), std::string::npos);  // a word cut at the width
      EXPECT_GT(measure(row) + measure(rest.substr(0, 1)), width);
    }
  }
  // Compared with a prefix of the text, because the rows stop at the bottom of the screen.
  // Equality shows that no byte was lost, repeated or moved between rows.
  EXPECT_EQ(joined, text.substr(0, joined.size()));
}

// The name becomes part of the test's name, so GoogleTest needs it unique and made of letters,
// digits or underscores. The text must hold no CR or LF, as ExpectWrapped joins the rows with
// nothing in between.
struct WrapCase {
  const char* name;
  std::string text;
};

class TextBoxWrapTest : public TextBoxTest, public testing::WithParamInterface<WrapCase> {};

TEST_P(TextBoxWrapTest, RowsFitTheWidthAndResizeWrapsThemAnew) {
  const std::string& text = GetParam().text;
  box_.SetText(text);
  // One box goes through all the widths, narrower and then wider, without its text being set
  // again. Rows left over from the previous width would fail the fit check after shrinking or the
  // fullness check after growing.
  for (int width : {297, 180, 90, 400}) {
    SCOPED_TRACE("box width " + std::to_string(width));
    box_.resize(width, 305);
    const std::vector<std::string> rows = Rows();
    ASSERT_FALSE(rows.empty());
    ExpectWrapped(text, rows, box_.WrapWidth(), box_.AdvanceWidths());
  }
}

// The cases cover both kinds of break: 200 letters with no blank must be cut at the width, while
// 300 blanks must all hang on the row of "uno". The byte case starts at 0x0e, which leaves out CR
// and LF and keeps the remaining 242 byte values on one line.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextBoxWrapTest,
    testing::Values(
        WrapCase{"LongWord", "corto " + std::string(200, 'x') + " fine"},
        WrapCase{"LongLineOfWords",
                 "Nel mezzo del cammin di nostra vita mi ritrovai per una selva oscura, "
                 "ch\x92la diritta via era smarrita. Ahi quanto a dir qual era \xe8 cosa dura "
                 "esta selva selvaggia e aspra e forte"},
        WrapCase{"BlanksHangAtTheRowEnd", "uno" + std::string(300, ' ') + "due"},
        WrapCase{"Tabs", "uno\tdue\ttre\tquattro\tcinque\tsei\tsette\totto\tnove\tdieci\tundici"},
        WrapCase{"EveryByte", AllBytes().substr(0x0e)}),
    [](const testing::TestParamInfo<WrapCase>& info) { return info.param.name; });

TEST_F(TextBoxTest, TabsReachTheTabStopsOfQtsTextWidgets) {
  // Taken from a real QPlainTextEdit rather than written as a number, so the test follows whatever
  // distance Qt uses by default.
  const int stops = qRound(QPlainTextEdit().tabStopDistance());
  box_.SetText("a\tb\r\nabcdefghijklmnop\tb");
  const int left = box_.CharacterRect(0).x();
  // Stops are counted from the left edge of the text, not from the viewport. With the edge at 4,
  // stops of 80 and an "a" 7 wide, the tab starts at 11 and is 80 - 11 + 4 = 73 wide, which puts
  // "b" at 84.
  EXPECT_EQ(box_.CharacterRect(1).width(), stops - box_.CharacterRect(1).x() + left);
  EXPECT_EQ(box_.CharacterRect(2).x(), left + stops);
  // A tab past the first stop goes on to the next one.
  const std::size_t second_b = box_.Text().size() - 1;
  const int tab = box_.CharacterRect(second_b - 1).x() - left;
  // Guards the case itself: if the sixteen letters ended before the first stop, the check below
  // would only repeat the one above.
  ASSERT_GT(tab, stops) << "the text before the tab";
  // The integer division gives the stops already passed. A tab starting at 112 with stops of 80
  // ends at (112 / 80 + 1) * 80 = 160.
  EXPECT_EQ(box_.CharacterRect(second_b).x() - left, (tab / stops + 1) * stops);
}

TEST_F(TextBoxTest, LinesAndEmptyLinesAreRowsOfTheirOwn) {
  box_.SetText("uno\r\n\r\ndue\r\n");
  // The break at the end of the text opens a fourth, empty row, which is where the caret stands
  // after the last line.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"uno", "", "due", ""}));
}

TEST_F(TextBoxTest, RowsArePaintedWhereTheyAre) {
  box_.SetText("MMMM\r\n\r\nMMMM");
  const QImage image = box_.viewport()->grab().toImage();
  const QColor base = box_.palette().color(QPalette::Base);
  const int height = box_.fontMetrics().height();
  // Looks through one row's band of pixels, the whole width of the viewport, for anything that is
  // not the background colour. It takes rows to be one font height apart, starting at kMargin.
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
  // A band below the last row. It stays blank only if the third row's letters keep within their
  // own band.
  EXPECT_FALSE(inked(3));
}

// A line far longer than a wrap segment, with no blank at all: the view goes to
// its end and back by the scroll bar without wrapping it whole.
TEST_F(TextBoxTest, ScrollsThroughALineOfMegabytes) {
  // More than three wrap segments, with a last one that is only partly filled, so the ends of rows
  // and of segments need not fall together.
  std::string text(3 * TextBox::kWrapSegment + 1000, 'x');
  // An "i" in every seventh place mixes in another letter, so in a proportional font the rows
  // cannot be worked out by dividing by one character width.
  for (std::size_t i = 0; i < text.size(); i += 7) text[i] = 'i';
  box_.SetText(text);
  QScrollBar* bar = box_.verticalScrollBar();
  EXPECT_EQ(box_.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(box_.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum());
  std::vector<TextBox::Row> rows = box_.RowsOnScreen();
  // At the bar's maximum the last byte has to be on screen, even though the line has not been
  // wrapped from its start to get there.
  EXPECT_EQ(rows.back().end, text.size());
  // Nothing separates the rows of a single line, so each must begin exactly where the one before
  // ends. With real line breaks there would be a step of two bytes.
  for (std::size_t r = 1; r < rows.size(); ++r) EXPECT_EQ(rows[r].start, rows[r - 1].end);

  // One step up is one row up.
  const std::size_t top = rows.front().start;
  bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
  rows = box_.RowsOnScreen();
  EXPECT_LT(rows.front().start, top);
  // The new first row must end where the old one started. A looser check on the start alone would
  // let a jump of several rows pass.
  EXPECT_EQ(rows.front().end, top);

  // In the middle, rows start where the one before ends.
  bar->setValue(bar->maximum() / 2);
  rows = box_.RowsOnScreen();
  EXPECT_GT(rows.front().start, 0u);
  for (std::size_t r = 1; r < rows.size(); ++r) EXPECT_EQ(rows[r].start, rows[r - 1].end);
  bar->setValue(0);
  EXPECT_EQ(box_.RowsOnScreen().front().start, 0u);
}

// ---- Keys ------------------------------------------------------------------

struct Key {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// Offsets count bytes, so a line break takes two: in "ab\r\ncd" the second line starts at 4. An
// anchor greater than the caret is a selection made backwards. The expected text must be written
// with CR LF, as that is how the box holds it.
struct KeyCase {
  const char* name;
  std::string text;
  std::size_t anchor, caret;  // before the keys
  std::vector<Key> keys;
  std::string expected_text;
  std::size_t expected_anchor, expected_caret;
};

class TextBoxKeyTest : public TextBoxTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(TextBoxKeyTest, KeysMoveSelectAndEdit) {
  const KeyCase& c = GetParam();
  box_.SetText(c.text);
  box_.SetSelection(c.anchor, c.caret);
  // Each key is pressed and released before the next, so state kept between keys is tested too,
  // such as the column remembered over two Down presses.
  for (const Key& key : c.keys) QTest::keyClick(&box_, key.key, key.modifiers);
  EXPECT_EQ(box_.Text(), c.expected_text);
  EXPECT_EQ(box_.Anchor(), c.expected_anchor);
  EXPECT_EQ(box_.Caret(), c.expected_caret);
}

constexpr auto kShift = Qt::ShiftModifier;
constexpr auto kCtrl = Qt::ControlModifier;

// Expected offsets follow from the line starts. In "abcdef\r\nxy\r\nabcdef" lines start at 0, 8
// and 12: from column 4, Down lands on the short "xy", and the second Down returns to column 4, at
// 12 + 4 = 16. Plain arrows collapse a selection to its near end, whichever way it was made, so 3
// to 1 with Right gives 3. With Shift the anchor stays: from 1 in "abc\r\ndef", Down reaches 6 and
// the next Down, having no row left, goes to the end at 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextBoxKeyTest,
    testing::Values(
        // Moving and selecting.
        KeyCase{"RightStepsOverALineBreak", "ab\r\ncd", 2, 2, {{Qt::Key_Right}}, "ab\r\ncd", 4, 4},
        KeyCase{
            "LeftStepsBackOverALineBreak", "ab\r\ncd", 4, 4, {{Qt::Key_Left}}, "ab\r\ncd", 2, 2},
        KeyCase{"ShiftRightSelects",
                "abc",
                0,
                0,
                {{Qt::Key_Right, kShift}, {Qt::Key_Right, kShift}},
                "abc",
                0,
                2},
        KeyCase{"LeftGoesToTheSelectionsStart", "abcd", 1, 3, {{Qt::Key_Left}}, "abcd", 1, 1},
        KeyCase{"RightGoesToTheSelectionsEnd", "abcd", 3, 1, {{Qt::Key_Right}}, "abcd", 3, 3},
        KeyCase{"CtrlRightGoesToTheNextWord",
                "uno due tre",
                0,
                0,
                {{Qt::Key_Right, kCtrl}},
                "uno due tre",
                4,
                4},
        KeyCase{"CtrlShiftLeftSelectsTheWordBefore",
                "uno due",
                7,
                7,
                {{Qt::Key_Left, kCtrl | kShift}},
                "uno due",
                7,
                4},
        KeyCase{"HomeGoesToTheRowStart", "uno\r\ndue", 7, 7, {{Qt::Key_Home}}, "uno\r\ndue", 5, 5},
        KeyCase{"ShiftEndSelectsToTheLineEnd",
                "uno\r\ndue",
                5,
                5,
                {{Qt::Key_End, kShift}},
                "uno\r\ndue",
                5,
                8},
        KeyCase{"CtrlEndThenCtrlShiftHomeSelectsAll",
                "uno\r\ndue",
                1,
                1,
                {{Qt::Key_End, kCtrl}, {Qt::Key_Home, kCtrl | kShift}},
                "uno\r\ndue",
                8,
                0},
        KeyCase{"DownKeepsTheColumnThroughAShortLine",
                "abcdef\r\nxy\r\nabcdef",
                4,
                4,
                {{Qt::Key_Down}, {Qt::Key_Down}},
                "abcdef\r\nxy\r\nabcdef",
                16,
                16},
        KeyCase{"UpOnTheFirstRowStays", "abc", 1, 1, {{Qt::Key_Up}}, "abc", 1, 1},
        KeyCase{"ShiftUpOnTheFirstRowSelectsToTheStart",
                "abc",
                2,
                2,
                {{Qt::Key_Up, kShift}},
                "abc",
                2,
                0},
        KeyCase{"ShiftDownOnTheLastRowSelectsToTheEnd",
                "abc\r\ndef",
                1,
                1,
                {{Qt::Key_Down, kShift}, {Qt::Key_Down, kShift}},
                "abc\r\ndef",
                1,
                8},
        // Editing.
        KeyCase{"EnterStartsALine", "ab", 1, 1, {{Qt::Key_Return}}, "a\r\nb", 3, 3},
        KeyCase{"ShiftEnterStartsALineToo", "ab", 1, 1, {{Qt::Key_Return, kShift}}, "a\r\nb", 3, 3},
        KeyCase{"BackspaceJoinsLines", "ab\r\ncd", 4, 4, {{Qt::Key_Backspace}}, "abcd", 2, 2},
        KeyCase{"DeleteJoinsLines", "ab\r\ncd", 2, 2, {{Qt::Key_Delete}}, "abcd", 2, 2},
        KeyCase{"BackspaceAtTheStartDoesNothing", "ab", 0, 0, {{Qt::Key_Backspace}}, "ab", 0, 0},
        KeyCase{"DeleteAtTheEndDoesNothing", "ab", 2, 2, {{Qt::Key_Delete}}, "ab", 2, 2},
        KeyCase{"BackspaceRemovesTheSelection", "abcd", 3, 1, {{Qt::Key_Backspace}}, "ad", 1, 1},
        KeyCase{"CtrlBackspaceRemovesTheWordBefore",
                "uno due",
                7,
                7,
                {{Qt::Key_Backspace, kCtrl}},
                "uno ",
                4,
                4},
        KeyCase{"TypingReplacesTheSelection", "abcd", 1, 3, {{Qt::Key_X}}, "axd", 2, 2},
        KeyCase{"TabTypesNothing", "ab", 1, 1, {{Qt::Key_Tab}}, "ab", 1, 1},
        KeyCase{"AltWithALetterTypesNothing",
                "ab",
                1,
                1,
                {{Qt::Key_F, Qt::AltModifier}, {Qt::Key_A, Qt::AltModifier | kShift}},
                "ab",
                1,
                1},
        KeyCase{"CtrlWithALetterTypesNothing", "ab", 1, 1, {{Qt::Key_J, kCtrl}}, "ab", 1, 1}),
    [](const testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

TEST_F(TextBoxTest, TypingIsUndoneAndRedoneInSteps) {
  box_.SetText("caricato");
  box_.SetSelection(8, 8);
  QTest::keyClicks(&box_, " uno due");
  QTest::keyClick(&box_, Qt::Key_Return);
  QTest::keyClicks(&box_, "tre");
  EXPECT_EQ(box_.Text(), "caricato uno due\r\ntre");
  QTest::keyClick(&box_, Qt::Key_Z, kCtrl);
  // One undo takes back "tre" and leaves the line break, so the letters typed after Enter form a
  // step of their own.
  EXPECT_EQ(box_.Text(), "caricato uno due\r\n");
  EXPECT_EQ(box_.Caret(), box_.Text().size());
  // Ctrl+Y redoes. (Offscreen, Qt's own keys for redo include it; on X11
  // desktops they do not, and only the box's own handling redoes.)
  QTest::keyClick(&box_, Qt::Key_Y, kCtrl);
  EXPECT_EQ(box_.Text(), "caricato uno due\r\ntre");
  QTest::keyClick(&box_, Qt::Key_Z, kCtrl);
  QTest::keyClick(&box_, Qt::Key_Z, kCtrl | kShift);
  EXPECT_EQ(box_.Text(), "caricato uno due\r\ntre");
  // Undone all the way: back to what was loaded, which is not undone.
  for (int i = 0; i < 20; ++i) QTest::keyClick(&box_, Qt::Key_Z, kCtrl);
  // Twenty undos are more than there are steps. The extra ones must do nothing rather than reach
  // behind the loaded text.
  EXPECT_EQ(box_.Text(), "caricato");
  EXPECT_FALSE(box_.Document().CanUndo());
  // Backspaces make a step of their own.
  box_.SetSelection(0, 0);
  QTest::keyClicks(&box_, "abc");
  QTest::keyClick(&box_, Qt::Key_Backspace);
  QTest::keyClick(&box_, Qt::Key_Backspace);
  // "abc" typed at the start gives "abccaricato", and two backspaces leave "acaricato". The single
  // undo below restores both letters, so a run of backspaces is one step, yet it is not merged
  // with the typing before it.
  EXPECT_EQ(box_.Text(), "acaricato");
  QTest::keyClick(&box_, Qt::Key_Z, kCtrl);
  EXPECT_EQ(box_.Text(), "abccaricato");
}

// Characters typed, composed or pasted that Windows-1252 lacks become "?".
TEST_F(TextBoxTest, UnmappableCharactersGoInAsQuestionMarks) {
  box_.SetText("");
  // A key that types "Ł" and one that types "é", as a keyboard layout would.
  QKeyEvent l_stroke(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("Ł"));
  // The key code is unknown on purpose: what goes in is decided by the text the event carries.
  QApplication::sendEvent(&box_, &l_stroke);
  QKeyEvent e_acute(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QString::fromUtf8("é"));
  QApplication::sendEvent(&box_, &e_acute);
  // An input method composing "ó" from a dead key, then committing "dź".
  QInputMethodEvent compose(QString::fromUtf8("´"), {});
  QApplication::sendEvent(&box_, &compose);
  EXPECT_EQ(box_.Text(), "?\xe9");  // composing is not yet text
  QInputMethodEvent composed;
  composed.setCommitString(QString::fromUtf8("ó"));
  QApplication::sendEvent(&box_, &composed);
  QInputMethodEvent commit;
  commit.setCommitString(QString::fromUtf8("dź😀"));
  QApplication::sendEvent(&box_, &commit);
  EXPECT_EQ(box_.Text(),
            "?\xe9\xf3"
            "d??");
  QApplication::clipboard()->setText(QString::fromUtf8("€Ā"));
  QTest::keyClick(&box_, Qt::Key_V, kCtrl);
  EXPECT_EQ(box_.Text(),
            "?\xe9\xf3"
            "d??\x80?");
}

// What an input method reads around the caret: the caret's line only.
TEST_F(TextBoxTest, InputMethodsSeeTheCaretsLine) {
  box_.SetText("prima\r\nuno d\xe9\r\nultima");
  box_.SetSelection(8, 11);  // from "n" to before "\xe9"
  const auto query = [&](Qt::InputMethodQuery q) {
    // Called through QWidget, where the query is public. It is virtual, so the box's own answer
    // still comes back.
    return static_cast<const QWidget&>(box_).inputMethodQuery(q);
  };
  // The second line starts at byte 7, so the anchor at 8 and the caret at 11 are reported as 1 and
  // 4 within the line. The caret stands before "d", which is why "dé" is the text after it.
  EXPECT_EQ(query(Qt::ImSurroundingText).toString(), QString::fromUtf8("uno dé"));
  EXPECT_EQ(query(Qt::ImCursorPosition).toInt(), 4);
  EXPECT_EQ(query(Qt::ImAnchorPosition).toInt(), 1);
  EXPECT_EQ(query(Qt::ImTextBeforeCursor).toString(), QStringLiteral("uno "));
  EXPECT_EQ(query(Qt::ImTextAfterCursor).toString(), QString::fromUtf8("dé"));
  EXPECT_EQ(query(Qt::ImCurrentSelection).toString(), QStringLiteral("no "));
}

// Memory runs out in the middle of an edit (the text has no room to grow and
// a copy of it does not fit): the error box says so, and the box shows and
// holds exactly what it had and goes on working. In a child process, whose
// address space is capped.
TEST_F(TextBoxTest, AnEditThatRunsOutOfMemoryChangesNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer maps terabytes of shadow memory";
#endif
  // In this style the child runs the test program anew up to this point instead of going on from a
  // fork, which matters when Qt may have started threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Everything happens in the child, so the outcome can only come back as an exit code: 3 when the
  // cap could not be imposed, 4 when a check failed, 0 when all held. The text is shrunk to fit so
  // that one more letter has to allocate. The modal runner records the error box and returns at
  // once, as nobody is there to close it. The result is taken while the cap holds, and the second
  // key is pressed after it is lifted.
  EXPECT_EXIT(
      {
        constexpr std::size_t kSize = std::size_t{64} << 20;
        std::string text(kSize, 'a');
        text.shrink_to_fit();
        box_.SetText(std::move(text));
        box_.SetSelection(kSize, kSize);
        QStringList shown;
        Application->SetModalRunner([&](QDialog& dialog) {
          if (auto* box = qobject_cast<QMessageBox*>(&dialog)) shown << box->text();
          return 0;
        });
        box_.viewport()->grab();  // everything painting needs is in place
        bool failed_cleanly = false;
        {
          const AddressSpaceCap cap(std::size_t{24} << 20);
          if (!cap.Holds()) std::exit(3);
          QTest::keyClick(&box_, Qt::Key_X);
          failed_cleanly = shown == QStringList{"Out of memory."} && box_.Text().size() == kSize &&
                           box_.Caret() == kSize && !box_.Document().CanUndo();
        }
        // And it goes on: the next key goes in.
        QTest::keyClick(&box_, Qt::Key_X);
        std::exit(failed_cleanly && box_.Text().size() == kSize + 1 ? 0 : 4);
      },
      testing::ExitedWithCode(0), "");
}

// ---- The clipboard -----------------------------------------------------------

TEST_F(TextBoxTest, EveryByteGoesThroughTheClipboard) {
  const std::string bytes = AllBytes() + "\r\nfine";
  box_.SetText(bytes);
  // A copy of its own, as the box's text is cut and pasted over before the last comparison.
  const std::string expected(box_.Text());  // lone CR and LF made CR LF
  QTest::keyClick(&box_, Qt::Key_A, kCtrl);
  QTest::keyClick(&box_, Qt::Key_C, kCtrl);
  // Other programs get one line feed per line break and the characters the
  // bytes stand for.
  const QString copied = QApplication::clipboard()->text();
  // Three line breaks, each one byte shorter on the clipboard: the lone LF and the lone CR among
  // the 256 bytes, and the CR LF before "fine". The box holds 256 + 2 + 6 = 264 bytes, which makes
  // 261 characters.
  EXPECT_EQ(copied.size(), static_cast<qsizetype>(expected.size()) - 3);
  EXPECT_EQ(copied.right(5), QString::fromUtf8("\nfine"));
  // Byte values still serve as indexes here, because the LF and the CR that come earlier are each
  // a single character in the copied text.
  EXPECT_EQ(copied[0xa0], QChar(0xa0));  // the no-break space stays one
  EXPECT_EQ(copied[0x80], QChar(0x20ac));
  QTest::keyClick(&box_, Qt::Key_X, kCtrl);
  EXPECT_EQ(box_.Text(), "");
  QTest::keyClick(&box_, Qt::Key_V, kCtrl);
  ASSERT_EQ(box_.Text().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(box_.Text()[i], expected[i]) << "byte " << i;
  }
  // The clipboard keeps what was copied, whatever the box does next.
  QTest::keyClick(&box_, Qt::Key_Z, kCtrl);
  EXPECT_EQ(QApplication::clipboard()->text(), copied);
}

TEST_F(TextBoxTest, ContextMenuHasQtsOwnItalianEntries) {
  box_.SetText("uno due");
  box_.SetSelection(0, 3);
  // The caller owns the menu it is given, so it is held in a unique_ptr and goes away with the
  // test.
  std::unique_ptr<QMenu> menu(box_.CreateContextMenu());
  QStringList texts;
  // Collected without separators, which makes Incolla number 4. Whether it is enabled depends on
  // what the clipboard happens to hold, so the check below compares that entry with itself and
  // leaves it open.
  std::vector<bool> enabled;
  for (QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    // Strips the mnemonic marks and the shortcut that follows a tab, leaving the bare label.
    texts << action->text().remove('&').section('\t', 0, 0);
    enabled.push_back(action->isEnabled());
  }
  EXPECT_EQ(texts, (QStringList{"Annulla", "Rifai", "Taglia", "Copia", "Incolla", "Elimina",
                                "Seleziona tutto"}))
      << texts.join(", ").toStdString();
  // Nothing to undo or redo after a load; the rest works on the selection.
  EXPECT_EQ(enabled, (std::vector<bool>{false, false, true, true, enabled[4], true, true}));
  // The entries do what they say.
  menu->actions()[4]->trigger();  // Copia (after a separator)
  EXPECT_EQ(QApplication::clipboard()->text(), "uno");
  // These indexes count separators, unlike the lists above: after Annulla, Rifai and a separator,
  // Taglia is 3, Copia 4, Incolla 5 and Elimina 6.
  menu->actions()[6]->trigger();  // Elimina
  EXPECT_EQ(box_.Text(), " due");
}

TEST_F(TextBoxTest, ContextMenuFromTheKeyboardOpensAtTheCaret) {
  box_.SetText("uno due tre");
  box_.SetSelection(4, 4);
  // The event's own position is the box's corner, well away from the caret, so a menu placed by
  // the event would fail the position check.
  QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(0, 0),
                          box_.mapToGlobal(QPoint(0, 0)));
  QApplication::sendEvent(box_.viewport(), &event);
  // The menu has to be open without blocking: a handler that waited for a choice would not return
  // from sendEvent, and the test would hang.
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->pos(), box_.viewport()->mapToGlobal(box_.CharacterRect(4).bottomLeft()));
  menu->close();
}

// Shift+F10 opens the menu at the caret as the Menu key does, before any
// shortcut of the window can take the key.
TEST_F(TextBoxTest, ShiftF10OpensTheContextMenuAtTheCaret) {
  int f10 = 0;
  int shift_f10 = 0;
  auto* menu_bar_key = new QShortcut(QKeySequence(Qt::Key_F10), &box_);
  auto* other_use = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), &box_);
  QObject::connect(menu_bar_key, &QShortcut::activated, [&] { ++f10; });
  QObject::connect(other_use, &QShortcut::activated, [&] { ++shift_f10; });
  box_.SetText("uno due tre\r\nquattro");
  QApplication::setActiveWindow(&box_);
  box_.setFocus();
  for (const std::size_t caret : {std::size_t{4}, std::size_t{15}}) {
    box_.SetSelection(caret, caret);
    QTest::keyClick(&box_, Qt::Key_F10, Qt::ShiftModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << caret;
    EXPECT_EQ(menu->pos(), box_.viewport()->mapToGlobal(box_.CharacterRect(caret).bottomLeft()))
        << caret;
    EXPECT_EQ(menu->actions().size(), 9) << caret;  // the text box's, separators included
    menu->close();
  }
  EXPECT_EQ(f10, 0);
  EXPECT_EQ(shift_f10, 0);
  EXPECT_EQ(box_.Text(), "uno due tre\r\nquattro");
  // F10 alone stays the window's.
  QTest::keyClick(&box_, Qt::Key_F10);
  EXPECT_EQ(f10, 1);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// ---- The mouse ---------------------------------------------------------------

class TextBoxMouseTest : public TextBoxTest {
 protected:
  void SetUp() override {
    TextBoxTest::SetUp();
    box_.SetText("uno due tre\r\nquattro");
  }
  // A point one pixel inside the character's left edge, so that a click there resolves to the
  // offset before the character and not to the one after it.
  QPoint At(std::size_t pos) const {
    const QRect rect = box_.CharacterRect(pos);
    return QPoint(rect.left() + 1, rect.center().y());
  }
  void Move(QPoint point, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // A move is caused by no button, hence NoButton, while the left button is listed as held. That
    // held button is what makes the move a drag.
    QMouseEvent move(QEvent::MouseMove, point, box_.viewport()->mapToGlobal(point), Qt::NoButton,
                     Qt::LeftButton, modifiers);
    QApplication::sendEvent(box_.viewport(), &move);
  }
};

TEST_F(TextBoxMouseTest, ClickPlacesTheCaretAndDragSelects) {
  QTest::mouseClick(box_.viewport(), Qt::LeftButton, {}, At(5));
  EXPECT_EQ(box_.Selection(), (text_editing::TextRange{5, 5}));
  QTest::mousePress(box_.viewport(), Qt::LeftButton, {}, At(4));
  Move(At(9));
  Move(At(15));  // onto the next line
  QTest::mouseRelease(box_.viewport(), Qt::LeftButton, {}, At(15));
  // The second line starts at 13, after eleven letters and the two bytes of the break, so 15 is
  // its third letter. The anchor stays where the button went down.
  EXPECT_EQ(box_.Selection(), (text_editing::TextRange{4, 15}));
  // Shift+click moves the selection's end.
  QTest::mouseClick(box_.viewport(), Qt::LeftButton, Qt::ShiftModifier, At(2));
  // The anchor at 4 is kept and only the caret moves, so the range runs backwards. Selection()
  // reports it in that order, without sorting the ends.
  EXPECT_EQ(box_.Selection(), (text_editing::TextRange{4, 2}));
  // A click beyond a line's end puts the caret at the end.
  QTest::mouseClick(box_.viewport(), Qt::LeftButton, {},
                    QPoint(box_.viewport()->width() - 10, At(0).y()));
  EXPECT_EQ(box_.Selection(), (text_editing::TextRange{11, 11}));
}

// The blank margin above the top row is the top row's, however far the
// view has scrolled.
TEST_F(TextBoxTest, AClickInTheTopMarginIsOnTheTopRow) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "riga\r\n";
  box_.SetText(text);
  box_.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  const std::size_t top = box_.RowsOnScreen().front().start;
  // One step down is one row, and "riga\r\n" is six bytes. Without this the click below could pass
  // on a view that never scrolled.
  ASSERT_EQ(top, 6u);
  QTest::mouseClick(box_.viewport(), Qt::LeftButton, {}, QPoint(1, 1));
  EXPECT_EQ(box_.Caret(), top);
}

TEST_F(TextBoxMouseTest, DoubleClickSelectsAWordAndDragExtendsByWords) {
  QTest::mouseDClick(box_.viewport(), Qt::LeftButton, {}, At(5));
  EXPECT_EQ(box_.Selection(), (text_editing::TextRange{4, 7}));
  // mouseDClick also releases the button, so a drag out of a double click is put together by hand:
  // press, a double-click event with the button held, then moves.
  QTest::mousePress(box_.viewport(), Qt::LeftButton, {}, At(5));
  QMouseEvent again(QEvent::MouseButtonDblClick, At(5), box_.viewport()->mapToGlobal(At(5)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(box_.viewport(), &again);
  Move(At(9));
  QTest::mouseRelease(box_.viewport(), Qt::LeftButton, {}, At(9));
  // Byte 9 lies inside "tre", which spans 8 to 11. The selection takes in the whole word although
  // the pointer never reached its end.
  EXPECT_EQ(box_.Selection(), (text_editing::TextRange{4, 11}));
}

TEST_F(TextBoxMouseTest, TripleClickSelectsTheLine) {
  QTest::mouseDClick(box_.viewport(), Qt::LeftButton, {}, At(5));
  // A third click is an ordinary click that follows a double click at the same point; Qt has no
  // event of its own for it.
  QTest::mouseClick(box_.viewport(), Qt::LeftButton, {}, At(5));
  EXPECT_EQ(box_.Selection(), (text_editing::TextRange{0, 13}));  // with its line break
  QTest::mouseDClick(box_.viewport(), Qt::LeftButton, {}, At(16));
  QTest::mouseClick(box_.viewport(), Qt::LeftButton, {}, At(16));
  EXPECT_EQ(box_.Selection(), (text_editing::TextRange{13, 20}));  // the last has none
}

TEST_F(TextBoxMouseTest, DroppedTextGoesInWhereItFalls) {
  QMimeData data;
  data.setText(QString::fromUtf8("città Ł "));
  // Sent by hand in the order Qt delivers a drag. The enter event must be accepted, since a real
  // drag is not dropped on a widget that refused it.
  QDragEnterEvent enter(At(4), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(box_.viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(At(4), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(box_.viewport(), &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(box_.Text(), "uno citt\xe0 ? due tre\r\nquattro");
  // One undo removes the whole drop, so dropped text goes in as a single step.
  QTest::keyClick(&box_, Qt::Key_Z, kCtrl);
  EXPECT_EQ(box_.Text(), "uno due tre\r\nquattro");
}

TEST_F(TextBoxTest, TabMovesTheFocusOn) {
  QWidget window;
  // The window is the parent of both boxes and deletes them, so they are not freed here.
  auto* box = new TextBox(&window);
  auto* next = new TextBox(&window);
  window.show();
  box->setFocus();
  // A widget has the focus only while its window is active, so without this the assertion below
  // could fail before Tab is ever pressed.
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(box->hasFocus());
  QTest::keyClick(box, Qt::Key_Tab);
  EXPECT_TRUE(next->hasFocus());
  EXPECT_EQ(box->Text(), "");
}

// The caret stays on screen when it goes where the view is not.
TEST_F(TextBoxTest, TheViewFollowsTheCaret) {
  std::string text;
  for (int i = 0; i < 500; ++i) text += "riga " + std::to_string(i) + "\r\n";
  box_.SetText(text);
  auto caret_on_screen = [&] {
    // Rows are compared by their start, which identifies a row: the caret may stand anywhere
    // within it.
    const std::size_t row = box_.RowAt(box_.Caret()).start;
    for (const TextBox::Row& r : box_.RowsOnScreen()) {
      if (r.start == row) return true;
    }
    return false;
  };
  QTest::keyClick(&box_, Qt::Key_End, kCtrl);
  EXPECT_TRUE(caret_on_screen());
  EXPECT_EQ(box_.verticalScrollBar()->value(), box_.verticalScrollBar()->maximum());
  QTest::keyClick(&box_, Qt::Key_PageUp);
  QTest::keyClick(&box_, Qt::Key_PageUp);
  EXPECT_TRUE(caret_on_screen());
  // The last lines, such as "riga 499\r\n", are ten bytes each, so two pages must move the caret
  // up by more than ten rows.
  EXPECT_LT(box_.Caret(), text.size() - 100);
  QTest::keyClick(&box_, Qt::Key_Home, kCtrl);
  EXPECT_TRUE(caret_on_screen());
  EXPECT_EQ(box_.RowsOnScreen().front().start, 0u);
}

// ---- Screen readers -----------------------------------------------------------

class TextBoxAccessibleTest : public TextBoxTest {
 protected:
  void SetUp() override {
    TextBoxTest::SetUp();
    // Qt keeps the interface in its cache for as long as the box lives, so the pointers are used
    // and never deleted.
    interface_ = QAccessible::queryAccessibleInterface(&box_);
    ASSERT_NE(interface_, nullptr);
    text_ = interface_->textInterface();
    editable_ = interface_->editableTextInterface();
    ASSERT_NE(text_, nullptr);
    ASSERT_NE(editable_, nullptr);
  }
  // Needed even when a test fails halfway: a listener may refer to the test's local variables,
  // which are gone by now, and the box can still announce changes until it is destroyed.
  void TearDown() override { SetAccessibleEventListener(nullptr); }

  // What a screen reader should read: each byte's character, one "\n" for
  // each CR LF, worked out here byte by byte.
  static QString Expected(std::string_view bytes) {
    // Deliberately not built on the decoder that the interface uses, so a mistake there cannot
    // appear on both sides of a comparison.
    QString text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      // Only the CR of a pair is skipped; its LF then supplies the one "\n".
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
      text.append(QChar(encoding::Windows1252ToUnicode(static_cast<unsigned char>(bytes[i]))));
    }
    return text;
  }

  QAccessibleInterface* interface_ = nullptr;
  QAccessibleTextInterface* text_ = nullptr;
  QAccessibleEditableTextInterface* editable_ = nullptr;
};

TEST_F(TextBoxAccessibleTest, ReadsExactlyWhatTheBoxHolds) {
  EXPECT_EQ(interface_->role(), QAccessible::EditableText);
  EXPECT_TRUE(interface_->state().editable);
  EXPECT_TRUE(interface_->state().multiLine);
  box_.SetText(AllBytes() + "\r\n\r\nultima riga\r\n");
  const std::string bytes(box_.Text());
  const QString expected = Expected(bytes);
  ASSERT_EQ(text_->characterCount(), expected.size());
  EXPECT_EQ(text_->text(0, text_->characterCount()), expected);
  EXPECT_EQ(interface_->text(QAccessible::Value), expected);
  // Every character alone, and every byte offset to its character and back.
  for (int c = 0; c < expected.size(); ++c) {
    ASSERT_EQ(text_->text(c, c + 1), expected.mid(c, 1)) << "character " << c;
  }
  int character = 0;
  // Walks the offsets between characters, the end of the text included, and skips the one between
  // CR and LF, which has no character of its own. In "a\r\nb" the bytes 0, 1, 3 and 4 are
  // characters 0 to 3.
  for (std::size_t byte = 0; byte <= bytes.size(); ++byte) {
    if (byte > 0 && bytes[byte - 1] == '\r') continue;  // inside a CR LF
    ASSERT_EQ(CharacterOffset(box_.Document(), byte), character) << "byte " << byte;
    ASSERT_EQ(ByteOffset(box_.Document(), character), byte) << "character " << character;
    ++character;
  }
}

TEST_F(TextBoxAccessibleTest, CaretAndSelectionInCharacters) {
  box_.SetText("uno\r\ndue\r\ntre");
  text_->setCursorPosition(5);  // "u|e": the line break is one character
  // The second line starts at byte 5 and character 4, so character 5 is one further on, at byte 6.
  // For the selection below, the third line starts at byte 10 and character 8, so character 9 is
  // byte 11.
  EXPECT_EQ(box_.Caret(), 6u);
  EXPECT_EQ(text_->cursorPosition(), 5);
  EXPECT_EQ(text_->selectionCount(), 0);
  text_->setSelection(0, 2, 9);
  EXPECT_EQ(box_.Selection(), (text_editing::TextRange{2, 11}));
  int start = -1, end = -1;
  text_->selection(0, &start, &end);
  EXPECT_EQ(start, 2);
  EXPECT_EQ(end, 9);
  EXPECT_EQ(text_->selectionCount(), 1);
  QTest::keyClick(&box_, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "o\ndue\nt");
  text_->removeSelection(0);
  EXPECT_EQ(text_->selectionCount(), 0);
}

// A screen reader reading line by line gets the rows the box shows, and the
// paragraph of a line is the whole line.
TEST_F(TextBoxAccessibleTest, LinesAreTheRowsOnScreen) {
  const std::string text =
      "Nel mezzo del cammin di nostra vita mi ritrovai per una selva oscura, che la diritta "
      "via era smarrita.\r\n\r\nfine";
  box_.SetText(text);
  const std::vector<std::string> rows = Rows();
  // Without a wrapped line, rows and paragraphs would be the same and the test could not tell them
  // apart. The empty line and "fine" are two rows, so four means at least two for the first line.
  ASSERT_GE(rows.size(), 4u);  // the first line wraps
  QStringList read;
  int start = -1, end = -1;
  QString line = text_->textAtOffset(0, QAccessible::LineBoundary, &start, &end);
  while (true) {
    read << line;
    const int before = end;
    line = text_->textAfterOffset(start, QAccessible::LineBoundary, &start, &end);
    // Ends the loop if an answer goes backwards or fails with -1, which would otherwise keep it
    // turning forever.
    if (start < before) break;
    // Past the last row the interface answers an empty range at the end of the text. The position
    // matters as well as the emptiness: the blank line in the middle is also empty, but has to be
    // read.
    if (start == end && start == text_->characterCount()) break;
  }
  QStringList shown;
  for (const std::string& row : rows) shown << Expected(row);
  EXPECT_EQ(read, shown);
  // Back from the last line to the first.
  start = text_->characterCount();
  QStringList back;
  text_->textAtOffset(start, QAccessible::LineBoundary, &start, &end);
  // The call before this one moved start to the beginning of the last row, so each step fetches
  // the row above until offset 0 is reached. The last row itself is never fetched, which is why
  // "fine" is added afterwards.
  while (start > 0) {
    back.prepend(text_->textBeforeOffset(start, QAccessible::LineBoundary, &start, &end));
  }
  back << QString::fromUtf8("fine");
  EXPECT_EQ(back, shown);

  EXPECT_EQ(text_->textAtOffset(10, QAccessible::ParagraphBoundary, &start, &end),
            Expected(text.substr(0, text.find('\r'))));
  EXPECT_EQ(start, 0);
  EXPECT_EQ(text_->textAtOffset(5, QAccessible::WordBoundary, &start, &end), "mezzo");
  EXPECT_EQ(text_->textAfterOffset(5, QAccessible::CharBoundary, &start, &end), "z");
  // No line break comes before this one, so its byte offset is also its character offset.
  const int newline = static_cast<int>(text.find('\r'));
  EXPECT_EQ(text_->textAtOffset(newline, QAccessible::CharBoundary, &start, &end), "\n");
  EXPECT_EQ(end, newline + 1);
}

TEST_F(TextBoxAccessibleTest, EditsGoInAsWindows1252AndAreAnnounced) {
  std::vector<std::string> heard;
  SetAccessibleEventListener([&](QAccessibleEvent* event) {
    std::string what;
    if (event->type() == QAccessible::TextInserted) {
      auto* e = static_cast<QAccessibleTextInsertEvent*>(event);
      what =
          "insert " + std::to_string(e->changePosition()) + " " + e->textInserted().toStdString();
    } else if (event->type() == QAccessible::TextRemoved) {
      auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
      what = "remove " + std::to_string(e->changePosition()) + " " + e->textRemoved().toStdString();
    } else if (event->type() == QAccessible::TextUpdated) {
      auto* e = static_cast<QAccessibleTextUpdateEvent*>(event);
      what = "update " + std::to_string(e->changePosition()) + " " +
             e->textRemoved().toStdString() + ">" + e->textInserted().toStdString();
    } else if (event->type() == QAccessible::TextCaretMoved) {
      what = "caret " +
             std::to_string(static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition());
    } else if (event->type() == QAccessible::TextSelectionChanged) {
      auto* e = static_cast<QAccessibleTextSelectionEvent*>(event);
      what =
          "select " + std::to_string(e->selectionStart()) + "-" + std::to_string(e->selectionEnd());
    }
    // Events of other kinds leave the string empty and are dropped, so the expected lists need not
    // mention them.
    if (!what.empty()) heard.push_back(what);
  });
  box_.SetText("uno\r\ndue");
  // Drops what the load announced, so that the list below starts with the first edit.
  heard.clear();
  editable_->insertText(4, QString::fromUtf8("Łx"));
  EXPECT_EQ(box_.Text(), "uno\r\n?xdue");
  editable_->deleteText(2, 5);  // "o", the line break, "?"
  EXPECT_EQ(box_.Text(), "unxdue");
  editable_->replaceText(0, 2, QString::fromUtf8("città"));
  EXPECT_EQ(box_.Text(), "citt\xe0xdue");
  // Positions are characters of the text after each edit. "?x" goes in at 4 and leaves the caret
  // at 6; the line break counts as one of the three characters removed at 2. Text removed and
  // inserted at the same place makes a single update. The selection is empty before and after
  // these edits, and no selection event comes with them.
  EXPECT_EQ(heard, (std::vector<std::string>{"insert 4 ?x", "caret 6", "remove 2 o\n?", "caret 2",
                                             "update 0 un>citt\xc3\xa0", "caret 5"}));
  heard.clear();
  QTest::keyClick(&box_, Qt::Key_Left, Qt::ShiftModifier);
  QTest::keyClick(&box_, Qt::Key_Backspace);
  // The selection is announced before the caret, and the removal before both. Deleting the
  // selected letter also changes the selection, from 4-5 to the empty 4-4, so that is announced
  // too.
  EXPECT_EQ(heard, (std::vector<std::string>{"select 4-5", "caret 4", "remove 4 \xc3\xa0",
                                             "select 4-4", "caret 4"}));
}

// While a command runs, its work may be reading the text on another thread:
// a screen reader's edit then changes nothing.
TEST_F(TextBoxAccessibleTest, NoEditFromAScreenReaderWhileACommandRuns) {
  box_.SetText("uno");
  {
    const CommandScope command;
    editable_->insertText(0, "x");
    editable_->deleteText(0, 1);
  }
  // Checked after the scope has ended: the requests were dropped, not kept back to run once the
  // command was over.
  EXPECT_EQ(box_.Text(), "uno");
  editable_->insertText(0, "x");
  EXPECT_EQ(box_.Text(), "xuno");
}
}  // namespace
}  // namespace components
