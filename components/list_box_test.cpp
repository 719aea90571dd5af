#include "components/list_box.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "components/application.h"
#include "components/list_text.h"
#include "components/list_view.h"
#include "components/windows1252_text.h"

namespace components {
namespace {

using Words = std::vector<std::string>;

// The order of the members matters: the list is built in the form and the view pointer is taken
// from the list, so each must be declared after the one it uses.
class ListBoxTest : public testing::Test {
 protected:
  // Appends to what the list already holds, so with two items there before, "parola0" lands on row
  // 2.
  void Fill(int n) {
    containers::PackedStrings items;
    for (int i = 0; i < n; ++i) items.PushBack("parola" + std::to_string(i));
    list_.AddItems(std::move(items));
  }
  // Shows the form with the list focused, as a user would have it.
  ListView* Shown() {
    // The width is too small for the long word other tests use, and the height leaves rows off
    // screen in the longer lists; both are relied on below.
    list_.SetBounds(0, 0, 121, 233);
    form_.Show();
    // The window has to be active before setFocus, or the view would not report having the focus.
    QApplication::setActiveWindow(form_.Widget());
    view_->setFocus();
    return view_;
  }
  // Gives null when no popup is open, or when the popup is not a menu, so callers assert on it
  // first.
  QMenu* OpenMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }
  // Compares the whole label, and gives null when no entry has it.
  QAction* MenuEntry(QMenu* menu, const char* text) {
    for (QAction* action : menu->actions()) {
      if (action->text() == QString::fromUtf8(text)) return action;
    }
    return nullptr;
  }

  TForm form_;
  TListBox list_{form_};
  ListView* view_ = list_.View();
};

// Covers the three ways items arrive: singly, many at once, and an empty batch, which must add no
// row. The bytes are Windows-1252, where 0xE0 is "à" and 0x93 and 0x94 are the curly quotes.
TEST_F(ListBoxTest, AppendsAndShowsDecodedRows) {
  list_.AddItem("primo");
  // The literal is split after \x93 because a hex escape takes every hex digit that follows, and
  // the "c" of "citato" is one.
  list_.AddItems(containers::PackedStrings{"citt\xe0",
                                           "\x93"
                                           "citato\x94"});
  list_.AddItems(containers::PackedStrings{});
  EXPECT_EQ(list_.Items().ToVector(), (Words{"primo", "citt\xe0",
                                             "\x93"
                                             "citato\x94"}));
  ASSERT_EQ(view_->RowCount(), 3);
  EXPECT_EQ(view_->ItemText(1), QString::fromUtf8("città"));
  EXPECT_EQ(view_->ItemText(2), QString::fromUtf8("“citato”"));
  EXPECT_EQ(view_->RowHeight(), 13);  // with the program's own font
  // Appending selects nothing, so a new list has no current row.
  EXPECT_EQ(view_->CurrentRow(), -1);
}

// The row height must follow the font: a fixed 13 pixels would cut the accents and descenders of a
// 14-point font.
TEST_F(ListBoxTest, RowsGrowWithALargerFontAndClipNoAccents) {
  Fill(3);
  QFont large = view_->font();
  large.setPointSize(14);
  view_->setFont(large);
  const QFontMetrics metrics(large);
  EXPECT_GT(view_->RowHeight(), 13);
  EXPECT_GE(view_->RowHeight(), metrics.height());
  // An accented capital and a descender both fit in the row.
  const QRect ink = metrics.boundingRect(QString::fromUtf8("ŠÈgjp"));
  EXPECT_LE(ink.height(), view_->RowHeight());
  // Row 0 starts at the top of the viewport, so row 1 starts exactly one row height down.
  EXPECT_EQ(view_->RowRect(1).top(), view_->RowHeight());
}

TEST_F(ListBoxTest, ClickingARowMakesItTheOneSelectedRow) {
  Fill(5);
  Shown();
  QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, view_->RowRect(1).center());
  EXPECT_EQ(view_->CurrentRow(), 1);
  QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, view_->RowRect(3).center());
  EXPECT_EQ(view_->CurrentRow(), 3);
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view_);
  int selected = 0;
  // Adds up the selected flag over all children, so a selection left behind on row 1 would make
  // the sum 2.
  for (int i = 0; i < list->childCount(); ++i) selected += list->child(i)->state().selected;
  EXPECT_EQ(selected, 1);
  EXPECT_TRUE(list->child(3)->state().selected);
}

// Each step starts from the row the step before it left. A page moves by one row less than fits,
// so that one row stays in view: with 17 visible rows, Page Down goes from 0 to 16 and then to 32,
// Page Up returns to 16, and Up gives 15. Down with no current row picks row 0, and paging at
// either end stays there.
TEST_F(ListBoxTest, KeysMoveTheCurrentRowAndKeepItInView) {
  Fill(100);
  Shown();
  const int page = view_->VisibleRows();
  ASSERT_GT(page, 5);
  struct Step {
    Qt::Key key;
    int row;
  };
  const std::vector<Step> steps = {
      {Qt::Key_Down, 0},
      {Qt::Key_Down, 1},
      {Qt::Key_End, 99},
      {Qt::Key_Up, 98},
      {Qt::Key_Home, 0},
      {Qt::Key_PageDown, page - 1},
      {Qt::Key_PageDown, 2 * (page - 1)},
      {Qt::Key_PageUp, page - 1},
      {Qt::Key_Up, page - 2},
      {Qt::Key_End, 99},
      {Qt::Key_PageDown, 99},
      {Qt::Key_Home, 0},
      {Qt::Key_PageUp, 0},
  };
  for (const Step& step : steps) {
    QTest::keyClick(view_, step.key);
    EXPECT_EQ(view_->CurrentRow(), step.row) << "after key " << step.key;
    // Together these two checks say that the current row is within the visible page after every
    // key, which proves that the view scrolled along with it.
    EXPECT_GE(view_->CurrentRow(), view_->TopRow());
    EXPECT_LT(view_->CurrentRow(), view_->TopRow() + page);
  }
  QTest::keyClick(view_, Qt::Key_End);
  // With 17 visible rows the top row would be 83, showing rows 83 to 99 with no blank space below.
  EXPECT_EQ(view_->TopRow(), 100 - page);  // the last row at the bottom
}

// Letters typed in a row make one search, and an empty KeyboardSearch ends it without a wait for
// the pause. From row 1 a new "c" finds "Cascina" on row 2; repeated, it goes to rows 3 and 4 and
// then round to 1, passing "Albero" on row 0.
TEST_F(ListBoxTest, TypingFindsTheNextItemThatStartsWithIt) {
  list_.AddItems(containers::PackedStrings{"Albero", "casale", "Cascina", "citt\xe0", "cosmo"});
  Shown();
  QTest::keyClicks(view_, "cas");  // one search, case ignored
  EXPECT_EQ(view_->CurrentRow(), 1);
  view_->KeyboardSearch(QString());  // a pause in typing: the next search is new
  QTest::keyClicks(view_, "c");
  EXPECT_EQ(view_->CurrentRow(), 2);  // and looks on from the next row
  QTest::keyClicks(view_, "c");       // the same letter again: the next item with it
  EXPECT_EQ(view_->CurrentRow(), 3);
  QTest::keyClicks(view_, "c");
  EXPECT_EQ(view_->CurrentRow(), 4);
  QTest::keyClicks(view_, "c");
  EXPECT_EQ(view_->CurrentRow(), 1);  // round past the end
  view_->KeyboardSearch(QString());
  QTest::keyClicks(view_, "CITT");
  EXPECT_EQ(view_->CurrentRow(), 3);
  QTest::keyClicks(view_, "zz");  // no item: the current one stays
  EXPECT_EQ(view_->CurrentRow(), 3);
}

TEST_F(ListBoxTest, CopiesTheCurrentItemOrEveryItemFromTheContextMenu) {
  // Bytes 0x81 and 0x9D have no character in Windows-1252; the expected text below has them as
  // U+0081 and U+009D, so that no byte is lost in a copy.
  list_.AddItems(containers::PackedStrings{"tavolo\tsedia", "\x80\x81\x8a\x9f\x9d", "citt\xe0"});
  Shown();
  // A known text on the clipboard makes "nothing was copied" visible: it must still be there after
  // the key.
  QGuiApplication::clipboard()->setText(QStringLiteral("prima"));
  QTest::keyClick(view_, Qt::Key_C, Qt::ControlModifier);  // no current item: nothing
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "prima");
  QTest::keyClick(view_, Qt::Key_End);
  QTest::keyClick(view_, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("città"));

  QTest::keyClick(view_, Qt::Key_Home);
  QTest::keyClick(view_, Qt::Key_F10, Qt::ShiftModifier);
  QMenu* menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu, view_->ContextMenu());
  ASSERT_NE(MenuEntry(menu, "Copia"), nullptr);
  MenuEntry(menu, "Copia")->trigger();
  menu->close();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "tavolo\tsedia");  // the tab stays a tab

  QTest::keyClick(view_, Qt::Key_Menu);
  menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(MenuEntry(menu, "Copia tutte le parole"), nullptr);
  MenuEntry(menu, "Copia tutte le parole")->trigger();
  menu->close();
  // Every item ends with a line feed, the last one too.
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            QString::fromUtf8("tavolo\tsedia\n€\u0081ŠŸ\u009D\ncittà\n"));
}

// The press and the context menu event are sent separately, because the test does not rely on the
// platform to turn one into the other. The row must be current by the time the menu is up, or
// "Copia" would act on another item.
TEST_F(ListBoxTest, ARightClickSelectsTheRowAndOpensTheMenu) {
  Fill(5);
  Shown();
  const QPoint pos = view_->RowRect(2).center();
  QContextMenuEvent event(QContextMenuEvent::Mouse, pos, view_->viewport()->mapToGlobal(pos));
  QTest::mousePress(view_->viewport(), Qt::RightButton, {}, pos);
  QApplication::sendEvent(view_->viewport(), &event);
  EXPECT_EQ(view_->CurrentRow(), 2);
  QMenu* menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(MenuEntry(menu, "Copia")->isEnabled());
  menu->close();
}

// On X11 and Wayland the platform turns the Menu key into a context menu
// event for the focused widget: the menu opens at the current row, not at
// the mouse.
TEST_F(ListBoxTest, AMenuAskedForFromTheKeyboardOpensAtTheCurrentRow) {
  Fill(50);
  Shown();
  view_->SetCurrentRow(3);
  const QRect row = view_->RowRect(3);
  // Both positions in the event are (0, 0), so a menu that opened at the event's place instead of
  // under row 3 would fail the comparison.
  QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(0, 0), QPoint(0, 0));
  QApplication::sendEvent(view_, &event);
  QMenu* menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->pos(), view_->viewport()->mapToGlobal(row.bottomLeft()));
  menu->close();
  // Where the platform asks the widget for that place.
  const QRect cursor =
      static_cast<QWidget*>(view_)->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  // The cursor rectangle is in the view's coordinates and the row's in the viewport's, so both are
  // mapped to the screen before they are compared.
  EXPECT_EQ(view_->mapToGlobal(cursor.topLeft()), view_->viewport()->mapToGlobal(row.topLeft()));
}

// Checks the same rows in two ways: as the string chosen for a width, and as pixels, since a right
// string could still be painted badly. Each tab shows as one arrow, so two leading tabs give two
// arrows.
TEST_F(ListBoxTest, ControlCharactersShowAsMarksAndLongWordsAreCutAtTheirEnd) {
  const std::string long_word = "precipitevolissimevolmente" + std::string(20, 'x');
  list_.AddItems(containers::PackedStrings{"\t\tsedia", "tavolo\tsedia", long_word});
  Shown();
  const int width = view_->viewport()->width() - 4;
  EXPECT_EQ(view_->ShownText(0, width), QString::fromUtf8("→→sedia"));
  EXPECT_EQ(view_->ShownText(1, width), QString::fromUtf8("tavolo→sedia"));
  const QString cut = view_->ShownText(2, width);
  EXPECT_TRUE(cut.endsWith(QChar(0x2026)));
  EXPECT_TRUE(cut.startsWith(QStringLiteral("precipit")));

  // What is painted: ink across most of each row, not a lone "…".
  const QImage image = view_->viewport()->grab().toImage();
  const QRgb base = view_->viewport()->palette().color(QPalette::Base).rgb();
  const int ellipsis = view_->fontMetrics().horizontalAdvance(QChar(0x2026));
  // Finds the leftmost and rightmost pixel that differs from the background. The starting values
  // make a blank row give a negative span, which fails the check. No row is current here, so no
  // selection colour is taken for ink.
  for (int row = 0; row < 3; ++row) {
    // The intersection keeps the pixel reads inside the grabbed image.
    const QRect rect = view_->RowRect(row).intersected(image.rect());
    int left = image.width(), right = -1;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (image.pixel(x, y) != base) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
      }
    }
    EXPECT_GT(right - left, 3 * ellipsis) << "row " << row;
  }

  // The whole of the long word in a tooltip; none for a word that fits.
  QHelpEvent on_long(QEvent::ToolTip, view_->RowRect(2).center(),
                     view_->viewport()->mapToGlobal(view_->RowRect(2).center()));
  QApplication::sendEvent(view_->viewport(), &on_long);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), QString::fromStdString(long_word));
  QHelpEvent on_short(QEvent::ToolTip, view_->RowRect(0).center(),
                      view_->viewport()->mapToGlobal(view_->RowRect(0).center()));
  QApplication::sendEvent(view_->viewport(), &on_short);
  // A tooltip is hidden after a short delay, so the test waits for it to go instead of looking
  // once.
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
}

// A paint device that keeps each text the painter hands it, with the line it
// stands on, and draws nothing.
class TextRecorder : public QPaintDevice {
 public:
  explicit TextRecorder(QSize size) : size_(size) {}
  QPaintEngine* paintEngine() const override { return &engine_; }
  // The texts drawn on each baseline, joined in the order drawn.
  std::map<int, QString> Lines() const { return engine_.lines; }

 protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth:
        return size_.width();
      case PdmHeight:
        return size_.height();
      case PdmWidthMM:
        return size_.width() * 254 / 960;
      case PdmHeightMM:
        return size_.height() * 254 / 960;
      case PdmNumColors:
        return INT_MAX;
      case PdmDepth:
        return 32;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
      default:
        return 96;  // the resolutions
    }
  }

 private:
  struct Engine : QPaintEngine {
    Engine() : QPaintEngine(AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawRects(const QRectF*, int) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
      lines[qRound(at.y())] += item.text();
    }
    Type type() const override { return User; }
    std::map<int, QString> lines;
  };
  QSize size_;
  mutable Engine engine_;
};

// A word of tens of megabytes (a hex dump has no blanks) costs a row, its
// tooltip and a screen reader no more than a short one: each is handed a
// bounded start of it, the same start the whole word would give. Copying
// still takes the whole word.
TEST_F(ListBoxTest, AWordOfMegabytesIsShownToldAndTippedByABoundedStart) {
  std::string huge;
  huge.reserve(48u << 20);
  huge = "\tdump";
  while (huge.size() < (48u << 20)) huge += "0123456789abcdef";
  const std::string soft_hyphens(5000, '\xad');  // letters without width
  const std::string just_fits(ListView::kMaxNameChars, 'n');
  list_.AddItems(containers::PackedStrings{"albero", huge, soft_hyphens, just_fits});
  Shown();
  view_->clearFocus();
  const int width = view_->viewport()->width() - 4;
  const QFontMetrics metrics = view_->fontMetrics();

  // The row: cut as the whole word would be cut, and that is all the painter
  // gets.
  const QString reference =
      metrics.elidedText(MarkControls(DecodeWindows1252(std::string_view(huge).substr(0, 4096))),
                         Qt::ElideRight, width);
  EXPECT_EQ(view_->ShownText(1, width), reference);
  EXPECT_TRUE(reference.endsWith(kEllipsis));
  EXPECT_TRUE(view_->ShownText(2, width).endsWith(kEllipsis));
  EXPECT_EQ(view_->ShownText(0, width), "albero");
  TextRecorder recorder(view_->viewport()->size());
  view_->viewport()->render(&recorder);
  std::vector<QString> painted;
  for (const auto& [baseline, text] : recorder.Lines()) painted.push_back(text);
  ASSERT_EQ(painted.size(), 4u);
  EXPECT_EQ(painted[0], "albero");
  EXPECT_EQ(painted[1], reference);
  EXPECT_EQ(painted[2], view_->ShownText(2, width));
  for (const QString& text : painted) EXPECT_LE(text.size(), width + 3);

  // The tooltip: the start in lines, then "…".
  const QString tip = view_->ToolTipText(1);
  const QStringList lines = tip.split(u'\n');
  ASSERT_EQ(lines.size(), static_cast<qsizetype>(ListView::kTooltipLines));
  EXPECT_EQ(lines[0], MarkControls(DecodeWindows1252(
                          std::string_view(huge).substr(0, ListView::kTooltipLineChars))));
  EXPECT_EQ(lines.back().size(), static_cast<qsizetype>(ListView::kTooltipLineChars) + 1);
  EXPECT_TRUE(tip.endsWith(kEllipsis));
  QHelpEvent help(QEvent::ToolTip, view_->RowRect(1).center(),
                  view_->viewport()->mapToGlobal(view_->RowRect(1).center()));
  QApplication::sendEvent(view_->viewport(), &help);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), tip);

  // Screen readers: the start and "…"; a word of just that length whole.
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view_);
  const QString name = list->child(1)->text(QAccessible::Name);
  EXPECT_EQ(name, QString::fromStdString(huge.substr(0, ListView::kMaxNameChars)) + kEllipsis);
  EXPECT_EQ(list->child(3)->text(QAccessible::Name), QString::fromStdString(just_fits));
  EXPECT_EQ(list->child(0)->text(QAccessible::Name), "albero");

  // Typing finds it, and "Copia" and "Copia tutte le parole" copy it whole.
  view_->setFocus();
  view_->KeyboardSearch(QStringLiteral("\tdump01"));
  EXPECT_EQ(view_->CurrentRow(), 1);
  view_->CopyCurrent();
  EXPECT_EQ(QGuiApplication::clipboard()->text().size(), static_cast<qsizetype>(huge.size()));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), DecodeWindows1252(huge));
  view_->CopyAll();
  const QString all = QGuiApplication::clipboard()->text();
  EXPECT_EQ(all.size(), static_cast<qsizetype>(6 + 1 + huge.size() + 1 + soft_hyphens.size() + 1 +
                                               just_fits.size() + 1));
  EXPECT_EQ(QStringView(all).mid(7, static_cast<qsizetype>(huge.size())), DecodeWindows1252(huge));
}

// The two items added first take rows 0 and 1, so the 100,000 filled ones take rows 2 to 100,001
// and the last is "parola99999". Asking for row 100,002, one past the end, must give null.
TEST_F(ListBoxTest, ScreenReadersSeeAListOfItemsNamedByTheirText) {
  list_.AddItems(containers::PackedStrings{"tavolo\tsedia", "citt\xe0"});
  Fill(100'000);
  Shown();
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view_);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->role(), QAccessible::List);
  EXPECT_EQ(list->childCount(), 100'002);
  QAccessibleInterface* first = list->child(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->role(), QAccessible::ListItem);
  EXPECT_EQ(first->text(QAccessible::Name), "tavolo\tsedia");
  EXPECT_EQ(first->parent(), list);
  EXPECT_EQ(list->child(1)->text(QAccessible::Name), QString::fromUtf8("città"));
  QAccessibleInterface* last = list->child(100'001);
  EXPECT_EQ(last->text(QAccessible::Name), "parola99999");
  EXPECT_EQ(list->indexOfChild(last), 100'001);
  // The view is still scrolled to the top, so the last row exists and has a name but is marked as
  // off screen.
  EXPECT_TRUE(last->state().offscreen);
  EXPECT_FALSE(first->state().offscreen);
  EXPECT_EQ(list->child(100'002), nullptr);
  // The row under a point, and the focused item.
  const QPoint second = view_->viewport()->mapToGlobal(view_->RowRect(1).center());
  EXPECT_EQ(list->indexOfChild(list->childAt(second.x(), second.y())), 1);
  // End makes the last row current, and so the focused child.
  QTest::keyClick(view_, Qt::Key_End);
  ASSERT_NE(list->focusChild(), nullptr);
  EXPECT_EQ(list->indexOfChild(list->focusChild()), 100'001);
  EXPECT_TRUE(list->focusChild()->state().focused);
}

// "Mostra nel testo" is asked for in three ways, each on the current item,
// and the list keeps the focus. The list only asks: the form searches.
TEST_F(ListBoxTest, EnterADoubleClickAndTheMenuAskToShowTheCurrentItemInTheText) {
  Fill(20);
  Shown();
  std::vector<int> asked;
  TObject* sender = nullptr;
  // Reads the index while the event is handled, which shows that the list has made the clicked row
  // current before it asks.
  list_.OnShowInText = [&](TObject* s) {
    sender = s;
    asked.push_back(list_.ItemIndex());
  };
  QTest::keyClick(view_, Qt::Key_Return);  // no current item: nothing to show
  EXPECT_TRUE(asked.empty());
  QTest::keyClick(view_, Qt::Key_Down);
  QTest::keyClick(view_, Qt::Key_Return);
  QTest::keyClick(view_, Qt::Key_Enter, Qt::KeypadModifier);
  QTest::keyClick(view_, Qt::Key_Return, Qt::ControlModifier);  // not Enter alone
  QTest::mouseDClick(view_->viewport(), Qt::LeftButton, {}, view_->RowRect(4).center());
  // The right button must neither ask nor move the current row: the menu opened next still asks
  // for row 4.
  QTest::mouseDClick(view_->viewport(), Qt::RightButton, {}, view_->RowRect(5).center());
  QTest::keyClick(view_, Qt::Key_Menu);
  QMenu* menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().value(0), MenuEntry(menu, "Mostra nel testo"));
  EXPECT_TRUE(MenuEntry(menu, "Mostra nel testo")->isEnabled());
  MenuEntry(menu, "Mostra nel testo")->trigger();
  menu->close();
  // Return and the keypad's Enter give the two 0s, the left double-click the first 4, and the menu
  // entry the second.
  EXPECT_EQ(asked, (std::vector<int>{0, 0, 4, 4}));
  EXPECT_EQ(sender, &list_);
  EXPECT_EQ(QApplication::focusWidget(), view_);

  // With no current row the entry stays in the menu but is disabled.
  view_->SetCurrentRow(-1);
  QTest::keyClick(view_, Qt::Key_Menu);
  menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(MenuEntry(menu, "Mostra nel testo")->isEnabled());
  menu->close();
}

// Nothing a list's handler throws unwinds through Qt: it reaches the error
// box, once, and the list goes on.
TEST_F(ListBoxTest, AFailureInAListsHandlerShowsOneErrorBox) {
  std::vector<QString> boxes;
  // Collects the text of each message box and answers Ok at once; a real modal box would halt the
  // test until someone closed it.
  Application->SetModalRunner([&](QDialog& dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) boxes.push_back(box->text());
    return int(QMessageBox::Ok);
  });
  Fill(10);
  Shown();
  view_->SetCurrentRow(2);
  // Replaces the hook that TListBox installed, so the exception starts in the view's own callback
  // and does not pass through the list box's Dispatch call.
  view_->on_show_in_text = [] { throw std::runtime_error("Guasto"); };
  struct Way {
    const char* name;
    std::function<void()> ask;
  };
  const std::vector<Way> ways = {
      {"Enter", [&] { QTest::keyClick(view_, Qt::Key_Return); }},
      {"double-click",
       [&] {
         QTest::mouseDClick(view_->viewport(), Qt::LeftButton, {}, view_->RowRect(3).center());
       }},
      {"menu",
       [&] {
         QTest::keyClick(view_, Qt::Key_Menu);
         QMenu* menu = OpenMenu();
         ASSERT_NE(menu, nullptr);
         MenuEntry(menu, "Mostra nel testo")->trigger();
         menu->close();
       }},
  };
  for (const Way& way : ways) {
    boxes.clear();
    way.ask();
    // The box adds a full stop to the exception's text. Comparing the whole vector also catches a
    // failure that is shown twice.
    EXPECT_EQ(boxes, (std::vector<QString>{"Guasto."})) << way.name;
  }
  // The application object outlives this test, and the runner holds a reference to the local
  // vector, so it has to be removed here.
  Application->SetModalRunner(nullptr);
  QTest::keyClick(view_, Qt::Key_Down);
  // The double-click made row 3 current, so Down reaches row 4 if the list still works after the
  // failures.
  EXPECT_EQ(view_->CurrentRow(), 4);
}

// A counted list says each item's count in its tooltip and to screen
// readers, and copies every item with its count; a list without counts
// says none and offers no such copy.
TEST_F(ListBoxTest, ACountedListShowsAndCopiesEachItemsCount) {
  const std::string long_word = "precipitevolissimevolmente" + std::string(20, 'x');
  list_.AddItems(containers::PackedStrings{"albero", "tavolo\tsedia", long_word},
                 std::vector<std::uint32_t>{12, 1, 3});
  Shown();
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view_);
  // Gives an empty string when no tooltip is visible, so a missing tooltip shows up as a plain
  // mismatch.
  auto tooltip_over = [&](int row) {
    QHelpEvent help(QEvent::ToolTip, view_->RowRect(row).center(),
                    view_->viewport()->mapToGlobal(view_->RowRect(row).center()));
    QApplication::sendEvent(view_->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };

  // Without counts shown: no count anywhere, only the long word's text.
  EXPECT_EQ(list->child(0)->text(QAccessible::Description), "");
  // The counts were given to the list but are not shown yet, so a word that fits has no tooltip at
  // all.
  EXPECT_EQ(view_->ToolTipText(0), "");
  EXPECT_EQ(view_->ToolTipText(2), QString::fromStdString(long_word));
  QTest::keyClick(view_, Qt::Key_Menu);
  ASSERT_NE(OpenMenu(), nullptr);
  // Without counts the entry still exists in the menu, only hidden, so the test looks at its
  // visibility and not for null.
  EXPECT_FALSE(MenuEntry(OpenMenu(), "Copia con le frequenze")->isVisible());
  OpenMenu()->close();

  list_.SetCounted(true);
  struct Case {
    int row;
    QString said;
    QString tooltip;
  };
  // A word that fits has only its count in the tooltip. The long word is cut on screen, so its
  // tooltip has the full text first and the count on a second line. A count of 1 takes the
  // singular, "volta".
  const std::vector<Case> cases = {
      {0, "12 volte", "12 volte"},
      {1, "1 volta", "1 volta"},
      {2, "3 volte", QString::fromStdString(long_word) + "\n3 volte"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(list->child(c.row)->text(QAccessible::Description), c.said) << c.row;
    EXPECT_EQ(list->child(c.row)->text(QAccessible::Name), view_->ItemText(c.row)) << c.row;
    EXPECT_EQ(tooltip_over(c.row), c.tooltip) << c.row;
  }

  QGuiApplication::clipboard()->setText(QStringLiteral("prima"));
  QTest::keyClick(view_, Qt::Key_Menu);
  QMenu* menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  QAction* copy = MenuEntry(menu, "Copia con le frequenze");
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->isVisible());
  copy->trigger();
  menu->close();
  // The count follows the last tab of a line: an item with a tab of its own, "tavolo\tsedia",
  // gives a line with two tabs.
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            QString::fromStdString("albero\t12\ntavolo\tsedia\t1\n" + long_word + "\t3\n"));
}

// Items appended with and without counts keep each its own: the count of an
// item never moves to another.
TEST_F(ListBoxTest, CountsStayWithTheirItemsAcrossAppends) {
  // Mixes the three forms of append. "senza" comes without a count and must take a place with 0 in
  // the counts; if it took none, the 7 of "terzo" would slide onto row 2.
  list_.SetCounted(true);
  list_.AddItems(containers::PackedStrings{"primo", "secondo"}, {5, 1});
  list_.AddItem("senza");
  list_.AddItems(containers::PackedStrings{"terzo"}, {7});
  // Empty items with empty counts must change nothing, so four rows remain.
  list_.AddItems(containers::PackedStrings{}, {});
  const std::vector<std::uint32_t> expected = {5, 1, 0, 7};
  ASSERT_EQ(view_->RowCount(), 4);
  for (int row = 0; row < 4; ++row) EXPECT_EQ(view_->Count(row), expected[row]) << row;
  // A count of 0 is said as nothing, not as "0 volte", and is copied as an empty field after the
  // tab.
  EXPECT_EQ(view_->CountText(2), "");
  view_->CopyAllWithCounts();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "primo\t5\nsecondo\t1\nsenza\t\nterzo\t7\n");
}

// Ten million counted items: an item far down is described and its
// tooltip shown without an object made per item.
TEST_F(ListBoxTest, AnItemFarDownATenMillionItemListGivesItsCount) {
  constexpr std::size_t kItems = 10'000'000;
  containers::PackedStrings items;
  // Eight bytes an item is enough for the longest text, "w" and seven digits, so the buffer need
  // not grow while it is filled.
  items.Reserve(kItems, kItems * 8);
  std::vector<std::uint32_t> counts(kItems);
  for (std::size_t i = 0; i < kItems; ++i) {
    items.PushBack("w" + std::to_string(i));
    // Multiples of 3 get the count 1 and the others their own index, so neighbouring rows differ:
    // 9,999,999 is a multiple of 3 and says "1 volta", while 9,999,998 is not and says its own
    // number. A count read one row off would be noticed.
    counts[i] = static_cast<std::uint32_t>(i % 3 == 0 ? 1 : i);
  }
  list_.SetCounted(true);
  list_.AddItems(std::move(items), std::move(counts));
  Shown();
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view_);
  ASSERT_EQ(list->childCount(), 10'000'000);
  QAccessibleInterface* far = list->child(9'999'998);
  EXPECT_EQ(far->text(QAccessible::Name), "w9999998");
  EXPECT_EQ(far->text(QAccessible::Description), "9999998 volte");
  EXPECT_EQ(list->child(9'999'999)->text(QAccessible::Description), "1 volta");
  // The row has to be on screen before a tooltip can be asked for over it; End brings the last
  // rows into view.
  QTest::keyClick(view_, Qt::Key_End);
  const QPoint at = view_->RowRect(9'999'998).center();
  QHelpEvent help(QEvent::ToolTip, at, view_->viewport()->mapToGlobal(at));
  QApplication::sendEvent(view_->viewport(), &help);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), "9999998 volte");
}

// The geometry is counted in rows, so no count of rows the list accepts
// overflows a pixel height: the append past the limit is the only failure.
TEST(ListLimitTest, AListAcceptsRowsUpToTheIntLimitAndRefusesMore) {
  // Calls the static check with plain numbers, so the limit is tested without building a list of
  // that size.
  struct Case {
    std::size_t have, more;
    bool fits;
  };
  const std::size_t max = ListView::kMaxRows;
  EXPECT_EQ(max, std::size_t{INT_MAX});
  // At 13 pixels a row, 165,191,049 rows are 2,147,483,637 pixels high, 10 below INT_MAX, and one
  // more row would pass it; the check must still accept more. The last case would become 0 if cut
  // to 32 bits and would then seem to fit.
  const std::vector<Case> cases = {
      {0, 1, true},
      {165'191'049, 1, true},  // once the last row a pixel height could place
      {165'191'049, 100'000'000, true},
      {max - 1, 1, true},
      {0, max, true},
      {max, 1, false},
      {max - 1, 2, false},
      {1, max, false},
      {0, std::size_t{1} << 40, false},
  };
  for (const Case& c : cases) {
    if (c.fits) {
      EXPECT_NO_THROW(ListView::CheckRoom(c.have, c.more, max)) << c.have << " + " << c.more;
    } else {
      EXPECT_THROW(ListView::CheckRoom(c.have, c.more, max), std::length_error)
          << c.have << " + " << c.more;
    }
  }
  // The loop above checks only the type of the exception; this checks its text. That something is
  // thrown for the same numbers is already proved by the loop.
  try {
    ListView::CheckRoom(max, 1, max);
  } catch (const std::length_error& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds");
  }
}

TEST(ListLimitTest, AFailingAppendLeavesTheListAndTheViewAsTheyWere) {
  TForm form;
  // A limit of 40 lets a real append fail: 30 rows and 11 more make 41, while 30 and 10 fit
  // exactly.
  auto* view = new ListView(form.Client(), /*max_rows=*/40);
  view->setGeometry(0, 0, 121, 233);
  form.Show();
  containers::PackedStrings items;
  for (int i = 0; i < 30; ++i) items.PushBack("parola" + std::to_string(i));
  view->Append(std::move(items));
  // Making the last row current scrolls the view down, so a failed append that reset the scroll
  // position or the current row would be seen.
  view->SetCurrentRow(29);
  const int top = view->TopRow();
  const int maximum = view->verticalScrollBar()->maximum();
  // Fetched before the failing append, so the checks below show what a screen reader already
  // attached to the list is told.
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);

  containers::PackedStrings more;
  for (int i = 0; i < 11; ++i) more.PushBack("altra");
  EXPECT_THROW(view->Append(std::move(more)), std::length_error);
  EXPECT_EQ(view->RowCount(), 30);
  EXPECT_EQ(view->Items().size(), 30u);
  EXPECT_EQ(view->Items()[29], "parola29");
  EXPECT_EQ(view->CurrentRow(), 29);
  EXPECT_EQ(view->TopRow(), top);
  EXPECT_EQ(view->verticalScrollBar()->maximum(), maximum);
  EXPECT_EQ(list->childCount(), 30);
  EXPECT_EQ(view->RowAt(view->RowRect(29).center()), 29);

  // The list still takes what fits, up to the limit exactly.
  containers::PackedStrings fitting;
  for (int i = 0; i < 10; ++i) fitting.PushBack("ultima");
  view->Append(std::move(fitting));
  EXPECT_EQ(view->RowCount(), 40);
  EXPECT_EQ(list->childCount(), 40);
  // Row 39 must be on screen before a point can be mapped back to it.
  view->ScrollToBottom();
  EXPECT_EQ(view->RowAt(view->RowRect(39).center()), 39);
}

}  // namespace
}  // namespace components
