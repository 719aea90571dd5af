/*
 * Draws a list of packed items as rows of equal height and handles its selection, typed search,
 * copying, dragging, menu and tooltips. The vertical scroll bar counts in rows and its value is
 * the top row, so painting, hit tests and scrolling all derive from it and from the row height.
 * Rows are decoded when painted, and only as far as their width can show. Keyboard, mouse and
 * search all change the current row through SetCurrentRow, which scrolls, repaints and tells
 * accessibility clients. Whatever changes the number of rows, the font or the viewport's height
 * must be followed by UpdateGeometry. Most event handlers run their work inside ReportFailures.
 */
#include "components/list_view.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTextDocument>
#include <QToolTip>
#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "components/application.h"
#include "components/list_accessible.h"
#include "components/list_text.h"
#include "components/windows1252_text.h"
#include "components/work_in_pieces.h"
#include "memory/big_buffer.h"

namespace components {
namespace {

constexpr int kMinRowHeight = 13;
constexpr int kTextMargin = 2;  // between the row's left edge and its text
// Items decoded per piece of "Copia tutte le parole": the window waits for
// each piece, and longer where the copy's fresh memory costs a virtual
// machine's host a fault per page. Pieces twice as long were seen to pause
// the window noticeably now and then on copies of tens of millions of words.
constexpr std::size_t kCopyPieceItems = 128 * 1024;

// The characters a row of `width` pixels decodes of an item: every letter is
// a pixel wide at least, so that many overflow the row whatever the font.
std::size_t RowChars(int width) { return static_cast<std::size_t>(std::max(width, 0)) + 2; }

}  // namespace

// Throws unless `more` rows fit beside the `have` already there. Comparing with the room left, and
// not adding the two, cannot overflow: with 10 of 12 rows taken, 5 more exceed the 2 left. The
// first test keeps that subtraction from wrapping.
void ListView::CheckRoom(std::size_t have, std::size_t more, std::size_t max_rows) {
  if (have > max_rows || more > max_rows - have) {
    throw std::length_error("List index out of bounds");
  }
}

ListView::ListView(QWidget* parent, std::size_t max_rows)
    : QAbstractScrollArea(parent),
      max_rows_(std::min(max_rows, kMaxRows)),
      menu_(new QMenu(this)),
      show_in_text_(menu_->addAction(QStringLiteral("Mostra nel testo"))),
      copy_(nullptr),
      copy_all_(nullptr),
      copy_with_counts_(nullptr) {
  // The separator has to come between the first action and the copy actions, which is why those
  // are created here and stay null in the initialiser list.
  menu_->addSeparator();
  copy_ = menu_->addAction(QStringLiteral("Copia"));
  copy_all_ = menu_->addAction(QStringLiteral("Copia tutte le parole"));
  copy_with_counts_ = menu_->addAction(QStringLiteral("Copia con le frequenze"));
  copy_with_counts_->setVisible(false);
  InstallListAccessibility();
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  QObject::connect(show_in_text_, &QAction::triggered,
                   [this] { ReportFailures([&] { ShowInText(); }); });
  QObject::connect(copy_, &QAction::triggered, [this] { ReportFailures([&] { CopyCurrent(); }); });
  // CopyLines reports its own failures, so the two whole-list copies need no wrapper here.
  QObject::connect(copy_all_, &QAction::triggered, [this] { CopyAll(); });
  QObject::connect(copy_with_counts_, &QAction::triggered, [this] { CopyAllWithCounts(); });
  // The row height must be known before UpdateGeometry, which divides by it through VisibleRows.
  MeasureRows();
  UpdateGeometry();
}

void ListView::MeasureRows() {
  // The tallest letters of the code page, accents over capitals and tails
  // under the line, must fit whole: a font's ascent does not always cover
  // a caron over a capital.
  const QFontMetrics metrics = fontMetrics();
  const QRect ink = metrics.boundingRect(QString::fromUtf8("ŠŽŸÈÉÅÇÂgjpqyç_|"));
  // The rectangle is relative to the baseline: its top is negative above the line, and top plus
  // height is the reach below it.
  const int above = std::max(metrics.ascent(), -ink.top());
  const int below = std::max(metrics.descent(), ink.top() + ink.height());
  row_height_ = std::max(kMinRowHeight, above + below);
  // Spare height is shared above and below the letters: with 9 above and 2 below, the row is 13
  // high and the baseline lies at (13 - 11) / 2 + 9 = 10.
  baseline_ = (row_height_ - above - below) / 2 + above;
}

void ListView::Append(containers::PackedStrings&& more) { Append(std::move(more), {}); }

// Adds a batch and keeps `counts_` either empty or exactly as long as the items. A batch may have
// fewer counts than items, or none; missing ones are stored as 0. Example: three items without
// counts, then two with the single count 7, give 0, 0, 0, 7, 0.
void ListView::Append(containers::PackedStrings&& more, std::vector<std::uint32_t>&& counts) {
  if (more.empty()) return;
  const std::size_t have = items_.size();
  const std::size_t n = more.size();
  // Checked before anything is touched, so a batch too large leaves the list as it was.
  CheckRoom(have, n, max_rows_);
  // The counts' room is made first and the items appended all or nothing, so
  // that a failure changes neither.
  const bool with_counts = !counts.empty() || !counts_.empty();
  // The first batch, if it has one count per item, hands over its vector whole, without a copy.
  const bool take_counts = have == 0 && counts.size() == n;
  // With this capacity in place, the resizing and inserting after the items have been added cannot
  // reallocate.
  if (with_counts && !take_counts) counts_.reserve(have + n);
  if (items_.empty()) {
    items_ = std::move(more);
  } else {
    items_.Append(more);
  }
  if (take_counts) {
    counts_ = std::move(counts);
  } else if (with_counts) {
    // Fills in zeros for earlier items that came without counts, so that the new counts line up
    // with their rows.
    counts_.resize(have, 0);
    // Counts beyond the batch's items are dropped; the line after pads a batch that has too few.
    counts_.insert(counts_.end(), counts.begin(), counts.begin() + std::min(counts.size(), n));
    counts_.resize(have + n, 0);
  }
  UpdateGeometry();
  viewport()->update();
}

std::uint32_t ListView::Count(int row) const {
  // Answers 0 for a row outside the list and for a list without counts.
  return row >= 0 && static_cast<std::size_t>(row) < counts_.size() ? counts_[row] : 0;
}

void ListView::SetCounted(bool counted) {
  counted_ = counted;
  copy_with_counts_->setVisible(counted);
}

int ListView::TopRow() const { return verticalScrollBar()->value(); }

// Counts whole rows only: 100 pixels at 13 a row give 7. It is never 0, so paging and scrolling
// keep moving in a very low window.
int ListView::VisibleRows() const { return std::max(1, viewport()->height() / row_height_); }

int ListView::RowAt(QPoint viewport_pos) const {
  if (viewport_pos.y() < 0 || !viewport()->rect().contains(viewport_pos)) return -1;
  // The sum is taken in 64 bits and compared before narrowing; a point below the last row gives
  // -1.
  const qint64 row = qint64{TopRow()} + viewport_pos.y() / row_height_;
  return row < RowCount() ? static_cast<int>(row) : -1;
}

QRect ListView::RowRect(int row) const {
  // In 64 bits: a row far off screen lies more pixels away than an int holds.
  const qint64 y = (qint64{row} - TopRow()) * row_height_;
  // The clamp, 16,777,216 pixels either way, keeps the value within an int and leaves room to add
  // the row's height.
  const int clamped = static_cast<int>(std::clamp<qint64>(y, -(1 << 24), 1 << 24));
  return QRect(0, clamped, viewport()->width(), row_height_);
}

void ListView::UpdateGeometry() {
  const int page = VisibleRows();
  QScrollBar* bar = verticalScrollBar();
  // The maximum puts the last row at the bottom of the page: 100 rows with 7 visible give 93,
  // showing rows 93 to 99. A list shorter than the page cannot scroll.
  bar->setRange(0, std::max(0, RowCount() - page));
  bar->setPageStep(page);
  bar->setSingleStep(1);
}

// Accepts -1 for no current row and ignores other rows outside the list. Scrolls as little as will
// show the row whole: from top 0 with 7 visible, row 10 sets the top to 4.
void ListView::SetCurrentRow(int row) {
  if (row < -1 || row >= RowCount()) return;
  if (row >= 0) {
    const int top = TopRow();
    const int page = VisibleRows();
    if (row < top) {
      verticalScrollBar()->setValue(row);
    } else if (row >= top + page) {
      verticalScrollBar()->setValue(row - page + 1);
    }
  }
  // Comes after the scrolling, so choosing the current row again still brings it back into view.
  if (row == current_) return;
  current_ = row;
  viewport()->update();
  NotifyCurrent();
}

// The row number serves as the child index in both events. The focus event is sent only while the
// list has the focus; focusInEvent calls this again when it arrives.
void ListView::NotifyCurrent() {
  if (current_ < 0 || !QAccessible::isActive()) return;
  QAccessibleEvent selection(this, QAccessible::Selection);
  selection.setChild(current_);
  QAccessible::updateAccessibility(&selection);
  if (hasFocus()) {
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(current_);
    QAccessible::updateAccessibility(&focus);
  }
}

void ListView::ScrollToBottom() { verticalScrollBar()->setValue(verticalScrollBar()->maximum()); }

QString ListView::ItemText(int row) const {
  if (row < 0 || row >= RowCount()) return {};
  return DecodeWindows1252(items_[static_cast<std::size_t>(row)]);
}

int ListView::TextWidth() const { return viewport()->width() - 2 * kTextMargin; }

QString ListView::CountText(int row) const {
  // An uncounted list gives an empty text even if counts are stored.
  return counted_ ? components::CountText(Count(row)) : QString();
}

QString ListView::AccessibleName(int row) const {
  if (row < 0 || row >= RowCount()) return {};
  return DecodeCut(items_[static_cast<std::size_t>(row)], kMaxNameChars);
}

// The row must exist: callers check it first. An item with more characters than the width could
// hold is known to be cut without decoding or measuring it, which matters for items of megabytes.
bool ListView::RowCuts(int row) const {
  const std::string_view item = items_[static_cast<std::size_t>(row)];
  const int width = TextWidth();
  if (item.size() > RowChars(width)) return true;
  return fontMetrics().horizontalAdvance(MarkControls(DecodeWindows1252(item))) > width;
}

QString ListView::ToolTipText(int row) const {
  if (row < 0 || row >= RowCount()) return {};
  QString tip;
  // A row that shows its item whole repeats nothing in the tip; the count, if there is one, then
  // stands alone, and with neither the tip is empty.
  if (RowCuts(row)) {
    tip = TooltipLines(items_[static_cast<std::size_t>(row)], kTooltipLineChars, kTooltipLines);
  }
  const QString count = CountText(row);
  if (!count.isEmpty()) tip = tip.isEmpty() ? count : tip + u'\n' + count;
  // A word such as "<b>parola" is shown as it is, not as markup.
  if (Qt::mightBeRichText(tip)) tip = Qt::convertFromPlainText(tip, Qt::WhiteSpaceNormal);
  return tip;
}

// Gives the marked start of the item, elided to `width`. The text measured is bounded by the
// width, however long the item is.
QString ListView::ShownText(int row, int width) const {
  if (row < 0 || row >= RowCount()) return {};
  const std::string_view item = items_[static_cast<std::size_t>(row)];
  const std::size_t chars = RowChars(width);
  const QString start = MarkControls(DecodePrefix(item, chars));
  const QFontMetrics metrics = fontMetrics();
  QString shown = metrics.elidedText(start, Qt::ElideRight, width);
  if (shown == start && item.size() > chars) {
    // Letters without width (soft hyphens) let the start fit: the row still
    // says that the item goes on.
    shown = metrics.elidedText(start, Qt::ElideRight,
                               width - metrics.horizontalAdvance(QChar(kEllipsis)));
    // Reached when the start fits even with room set aside for the mark, so eliding added none.
    if (shown == start) shown += kEllipsis;
  }
  return shown;
}

void ListView::KeyboardSearch(const QString& text) {
  if (text.isEmpty()) {  // a pause: whatever is typed next starts a new search
    search_.clear();
    search_clock_.invalidate();
    return;
  }
  // The clock is invalid before the first key and after a pause was signalled, and either way the
  // text begins a new search.
  const bool continuing =
      search_clock_.isValid() && search_clock_.elapsed() <= QApplication::keyboardInputInterval();
  // Restarted at each key, so the limit applies between two keys and not to the whole word.
  search_clock_.start();
  search_ = continuing ? search_ + text : text;
  if (RowCount() == 0) return;
  // A new search, or the same letter again, looks on from the next row; a
  // longer search may still be satisfied by the current one.
  const bool same_letter = search_.size() > 1 && search_.count(search_.back()) == search_.size();
  // Typing "c" repeatedly gives "cc", then "ccc", but searches for "c" alone and so steps through
  // the items that begin with it.
  const QString prefix = same_letter ? QString(search_.back()) : search_;
  std::size_t start = current_ < 0 ? 0 : static_cast<std::size_t>(current_);
  // With row 4 current, a new "c" starts at 5, while "a" typed soon after searches "ca" from the
  // row then current. From the last row the start equals the row count, which FindItemStartingWith
  // takes as 0.
  if (current_ >= 0 && (!continuing || same_letter)) ++start;
  const std::ptrdiff_t found = FindItemStartingWith(items_, prefix, start);
  if (found >= 0) SetCurrentRow(static_cast<int>(found));
}

void ListView::CopyCurrent() const {
  // The clipboard gets the item whole and unmarked, not the shortened text its row shows.
  if (current_ >= 0) QGuiApplication::clipboard()->setText(ItemText(current_));
}

void ListView::CopyAll() const { CopyLines(/*with_counts=*/false); }

void ListView::CopyAllWithCounts() const { CopyLines(/*with_counts=*/true); }

void ListView::CopyLines(bool with_counts) const {
  if (Busy()) return;  // a command of its own: none starts while another runs
  // Out of memory for the text, most likely, is said in the error box.
  ReportFailures([&] {
    const CommandScope command;  // no input meanwhile, none kept for later
    const std::size_t n = items_.size();
    std::vector<std::uint32_t> none;  // for a list whose items have no counts
    // The counted writer reads a count for every item; zeros make it leave the column empty. The
    // plain writer reads no counts, so nothing is allocated for it.
    if (with_counts && counts_.empty()) none.resize(n, 0);
    const std::uint32_t* counts = counts_.empty() ? none.data() : counts_.data();
    const std::size_t length =
        with_counts ? CountedLinesLength(items_, counts, 0, n) : LinesLength(items_, 0, n);
    // Left uninitialised because the pieces together write every character; the length must
    // therefore come from the function that matches the writer.
    QString text(static_cast<qsizetype>(length), Qt::Uninitialized);
    QChar* out = text.data();
    // A fresh block of many megabytes: on 4 KiB pages, faulting it in costs
    // more than the decoding.
    memory::AdviseHugePages(out, static_cast<std::size_t>(text.size()) * sizeof(QChar));
    // `out` carries the write position from one piece to the next, so pieces have to run in order,
    // each starting where the last ended. For 300,000 items they end at 131,072, 262,144 and
    // 300,000.
    const bool done =
        RunInPieces("Copia delle parole...", n, /*cancellable=*/true, [&](std::size_t from) {
          const std::size_t to = std::min(n, from + kCopyPieceItems);
          out = with_counts ? WriteCountedLines(items_, counts, from, to, out)
                            : WriteLines(items_, from, to, out);
          return to;
        });
    // Unless the work is done the clipboard keeps what it had, and the partly written text is
    // dropped.
    if (done) QGuiApplication::clipboard()->setText(text);
  });
}

void ListView::ShowInText() {
  // Does nothing without a current row or without a callback set.
  if (current_ >= 0 && on_show_in_text) on_show_in_text();
}

void ListView::paintEvent(QPaintEvent* /*event*/) {
  ReportAfterPaint(this, [&] { Paint(); });
}

void ListView::Paint() {
  QPainter painter(viewport());
  const QFontMetrics metrics = fontMetrics();
  const int first = TopRow();
  // One row more than fit whole, for the one partly visible at the bottom edge.
  const int last =
      static_cast<int>(std::min<qint64>(RowCount(), qint64{first} + VisibleRows() + 1));
  const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
  const int width = TextWidth();
  QColor mark_color = palette().color(group, QPalette::PlaceholderText);
  for (int row = first; row < last; ++row) {
    const QRect rect = RowRect(row);
    const bool current = row == current_;
    if (current) painter.fillRect(rect, palette().brush(group, QPalette::Highlight));
    const QColor text_color =
        palette().color(group, current ? QPalette::HighlightedText : QPalette::Text);
    // Marks in a colour of their own, unless the row is highlighted.
    const QColor& marks = current ? text_color : mark_color;
    const QString shown = ShownText(row, width);
    const int baseline = rect.top() + baseline_;
    int x = rect.left() + kTextMargin;
    // Draws the row in runs, each wholly of marks or wholly of other characters, since the pen has
    // one colour at a time: "a→b" is three runs, each starting where the measured width of the one
    // before ends.
    for (qsizetype i = 0; i < shown.size();) {
      const bool mark = IsControlMark(shown[i]);
      qsizetype j = i + 1;
      while (j < shown.size() && IsControlMark(shown[j]) == mark) ++j;
      const QString run = shown.mid(i, j - i);
      painter.setPen(mark ? marks : text_color);
      painter.drawText(QPoint(x, baseline), run);
      x += metrics.horizontalAdvance(run);
      i = j;
    }
  }
  if (hasFocus()) {
    QStyleOptionFocusRect option;
    option.initFrom(this);
    // With the focus but no current row the frame goes round the first row, so the focus can still
    // be seen.
    option.rect = RowRect(std::max(current_, 0));
    option.backgroundColor =
        palette().color(group, current_ >= 0 ? QPalette::Highlight : QPalette::Base);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
  }
}

void ListView::keyPressEvent(QKeyEvent* event) {
  ReportFailures([&] { KeyPress(event); });
}

void ListView::KeyPress(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    CopyCurrent();
    return;
  }
  // Without this the Enter key of the numeric keypad would carry a modifier and not match below.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
    ShowInText();
    return;
  }
  if (event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && mods == Qt::ShiftModifier)) {
    ShowMenu(MenuPlaceForKeyboard());
    return;
  }
  // A page step keeps one row of the previous page in sight: with 7 visible it moves by 6.
  const int page = std::max(1, VisibleRows() - 1);
  const int last = RowCount() - 1;
  // Marks a key that is not for navigation. It cannot be -1, because End or Down in an empty list
  // gives that.
  int row = -2;
  switch (event->key()) {
    case Qt::Key_Up:
      row = current_ < 0 ? 0 : std::max(0, current_ - 1);
      break;
    case Qt::Key_Down:
      row = std::min(last, current_ + 1);
      break;
    case Qt::Key_PageUp:
      row = std::max(0, current_ - page);
      break;
    case Qt::Key_PageDown:
      // Without a current row the step counts from row 0; the 64-bit sum cannot overflow near the
      // largest row number.
      row = static_cast<int>(std::min<qint64>(last, qint64{std::max(current_, 0)} + page));
      break;
    case Qt::Key_Home:
      row = 0;
      break;
    case Qt::Key_End:
      row = last;
      break;
    default:
      break;
  }
  if (row != -2) {
    // In an empty list the key is still taken, but there is no row to go to.
    if (RowCount() > 0) SetCurrentRow(row);
    return;
  }
  const QString text = event->text();
  // Shift is allowed, as capitals need it; the other modifiers leave the key to the base class.
  if (!text.isEmpty() && text.front().isPrint() &&
      !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    KeyboardSearch(text);
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void ListView::mousePressEvent(QMouseEvent* event) {
  ReportFailures([&] {
    const int row = RowAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
      // A press below the last row keeps the current row.
      if (row >= 0) SetCurrentRow(row);
    }
    // Only a left press on a row can become a drag; any other press clears the row remembered.
    press_row_ = event->button() == Qt::LeftButton ? row : -1;
    press_pos_ = event->position().toPoint();
  });
}

void ListView::mouseMoveEvent(QMouseEvent* event) {
  ReportFailures([&] {
    if (press_row_ < 0 || !(event->buttons() & Qt::LeftButton)) return;
    // Small movements of the hand during a click must not start a drag.
    if ((event->position().toPoint() - press_pos_).manhattanLength() <
        QApplication::startDragDistance()) {
      return;
    }
    // The item dragged out as text, as it would be copied.
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setText(ItemText(press_row_));
    drag->setMimeData(data);
    // Cleared before exec, which runs until the drop, so later moves of the same press start no
    // second drag.
    press_row_ = -1;
    drag->exec(Qt::CopyAction);
  });
}

void ListView::mouseDoubleClickEvent(QMouseEvent* event) {
  ReportFailures([&] {
    press_row_ = -1;  // no drag starts from a double-click
    const int row = RowAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || row < 0) return;
    SetCurrentRow(row);
    ShowInText();
  });
}

void ListView::contextMenuEvent(QContextMenuEvent* event) {
  ReportFailures([&] {
    // A menu asked for by key opens under the current row, wherever the mouse happens to be.
    ShowMenu(event->reason() == QContextMenuEvent::Keyboard ? MenuPlaceForKeyboard()
                                                            : event->globalPos());
  });
}

QPoint ListView::MenuPlaceForKeyboard() const {
  return viewport()->mapToGlobal(RowRect(std::max(current_, 0)).bottomLeft());
}

void ListView::ShowMenu(QPoint global_pos) {
  // Set at each opening, since the current row and the number of rows may have changed since the
  // last; popup then returns without waiting for a choice.
  show_in_text_->setEnabled(current_ >= 0);
  copy_->setEnabled(current_ >= 0);
  copy_all_->setEnabled(RowCount() > 0);
  copy_with_counts_->setEnabled(RowCount() > 0);
  menu_->popup(global_pos);
}

void ListView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  ReportFailures([&] { UpdateGeometry(); });
}

void ListView::changeEvent(QEvent* event) {
  ReportFailures([&] {
    if (event->type() == QEvent::FontChange) {
      // The new row height changes how many rows fit, so it is measured before the scroll range is
      // set.
      MeasureRows();
      UpdateGeometry();
      viewport()->update();
    }
  });
  QAbstractScrollArea::changeEvent(event);
}

void ListView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  ReportFailures([&] {
    viewport()->update();
    NotifyCurrent();
  });
}

void ListView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  // The highlight's colours and the focus frame depend on the focus, so the rows have to be drawn
  // again.
  viewport()->update();
}

bool ListView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    ReportFailures([&] {
      auto* help = static_cast<QHelpEvent*>(event);
      const int row = RowAt(help->pos());
      const QString tip = ToolTipText(row);
      if (!tip.isEmpty()) {
        // Passing the row's rectangle makes Qt hide the tip once the mouse leaves that row.
        QToolTip::showText(help->globalPos(), tip, viewport(), RowRect(row));
      } else {
        QToolTip::hideText();
      }
    });
    return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

// Repaints instead of moving pixels, as the base class expects its subclass to do the scrolling;
// Paint places the rows from the new scroll value.
void ListView::scrollContentsBy(int /*dx*/, int /*dy*/) { viewport()->update(); }

QVariant ListView::inputMethodQuery(Qt::InputMethodQuery query) const {
  // Where the platform opens a context menu asked for from the keyboard.
  if (query == Qt::ImCursorRectangle) {
    // RowRect is in viewport coordinates while the query is answered in the widget's own, hence
    // the mapping; without a current row it gives the first row's place.
    return QRect(viewport()->mapTo(this, RowRect(std::max(current_, 0)).topLeft()),
                 QSize(viewport()->width(), row_height_));
  }
  return QAbstractScrollArea::inputMethodQuery(query);
}

}  // namespace components
