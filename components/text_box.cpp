/*
 * Shows and edits text held as Windows-1252 bytes, wrapped to the width of a scrolling widget.
 * Input handlers turn keys, mouse, drops and input methods into byte positions and edits on
 * document_, whose on_change brings OnChange to move anchor_, caret_ and top_ along with the text.
 * layout_ maps byte positions to wrapped rows and x places, and must be given the current document
 * and width before it is asked. Commands then end in CaretMoved, which scrolls, tells input
 * methods and accessibility, and asks for a repaint. Clipboard and drag text stays in bytes and
 * becomes Unicode when a program asks for it.
 */
#include "components/text_box.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGlyphRun>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QTimerEvent>
#include <QWheelEvent>
#include <algorithm>
#include <exception>
#include <functional>

#include "components/application.h"
#include "components/text_box_accessible.h"
#include "components/windows1252_text.h"
#include "encoding/windows1252.h"

namespace components {

using text_editing::ByteSpan;
using text_editing::EditKind;
using text_editing::RowPlace;
using text_editing::TextRange;

namespace {

// Whether `data` holds text to insert.
bool HasText(const QMimeData* data) {
  // An empty text counts as none, so the menu's Paste is greyed and a drag carrying it is turned
  // away. The check converts the whole text once, which is why InsertFromMimeData does its own
  // test instead of calling this.
  return data != nullptr && data->hasText() && !data->text().isEmpty();
}

// Plain text turned into Unicode only when another program asks for it.
class LazyTextMimeData : public QMimeData {
 public:
  // Promises the format without making the text, so offering a large selection costs no
  // conversion.
  QStringList formats() const override { return {QStringLiteral("text/plain")}; }
  bool hasFormat(const QString& format) const override {
    return format == QLatin1String("text/plain");
  }

 protected:
  // The text; a null QVariant when there is none any more.
  virtual QVariant Text() const = 0;
  // Qt comes here when somebody really wants the data. Any other format gets a null QVariant,
  // matching what hasFormat answers.
  QVariant retrieveData(const QString& format, QMetaType) const override {
    return format == QLatin1String("text/plain") ? Text() : QVariant();
  }
};

// Text for the clipboard or a drag: the bytes as they were when copied.
class TextMimeData : public LazyTextMimeData {
 public:
  explicit TextMimeData(std::string bytes) : bytes_(std::move(bytes)) {}

 protected:
  // Decoded anew at each request from the object's own bytes, so later edits in the box do not
  // alter what was copied.
  QVariant Text() const override { return DecodePlainText(ByteSpan(bytes_)); }

 private:
  std::string bytes_;
};

// The X11 primary selection: whatever the box has selected when another
// program asks, as long as the text has not changed since it was selected.
class SelectionMimeData : public LazyTextMimeData {
 public:
  // The constructor records where the selection is, not its text. SetPrimarySelection is const and
  // hands over a const box; the cast is there for the QPointer's type.
  SelectionMimeData(const TextBox* box, TextRange range)
      : box_(const_cast<TextBox*>(box)),
        document_(&box->Document()),
        range_(range),
        revision_(box->Document().Revision()) {}

 protected:
  QVariant Text() const override {
    // The order matters: the box may be gone, so it is tested before it is used. The document's
    // address is compared, not followed, because SetDocument destroys the old one, and it is
    // needed beside the revision because another document may happen to have the same revision
    // number.
    if (box_.isNull() || &box_->Document() != document_ ||
        box_->Document().Revision() != revision_) {
      return {};
    }
    return DecodePlainText(box_->Document().Bytes(range_));
  }

 private:
  // Becomes null by itself when the box is destroyed; the clipboard can keep this object longer
  // than the box lives.
  QPointer<TextBox> box_;
  const text_editing::TextDocument* document_;  // a load puts another in its place
  TextRange range_;
  std::uint64_t revision_;
};

// What a key press types, if anything: printable text without Ctrl, Alt or
// Meta (Ctrl with Alt is AltGr on some systems, and types).
bool TypesText(const QKeyEvent* event) {
  const QString text = event->text();
  if (text.isEmpty()) return false;
  const Qt::KeyboardModifiers mods = event->modifiers();
  // AltGr arrives as Ctrl and Alt together, so a key pressed with both and giving "@" types it,
  // while Ctrl alone with a letter is refused on the next line.
  const bool alt_gr = (mods & Qt::ControlModifier) && (mods & Qt::AltModifier);
  if ((mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && !alt_gr) return false;
  const QChar c = text.at(0);
  // isPrint() is false for format and private-use characters and for surrogates, so these are let
  // in by name, a surrogate only as a full pair. Control characters stay out: Enter's "\r" does
  // not type here but is handled in EditKey.
  return c.isPrint() || c.category() == QChar::Other_Format ||
         c.category() == QChar::Other_PrivateUse ||
         (c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate());
}

// Redo: the platform's own keys, and Ctrl+Y wherever that is not one of
// them, as people used to Windows programs press it.
bool IsRedoKey(const QKeyEvent* event) {
  // The keypad flag is masked out before comparing, so it does not count as a further modifier;
  // Shift or Alt with Ctrl+Y does.
  return event->matches(QKeySequence::Redo) ||
         (event->key() == Qt::Key_Y &&
          (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier);
}

// Shift+F10 asks for the context menu, as the Menu key does.
bool IsMenuKey(const QKeyEvent* event) {
  return event->key() == Qt::Key_F10 &&
         (event->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier;
}

// The keys a text box takes before any shortcut of the window can.
bool IsTextEditingKey(const QKeyEvent* event) {
  // Keys on the keypad carry a flag of their own; without removing it, the keypad's Enter would
  // match neither case below.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  // Each branch of the switch returns, so the list of standard keys further down is reached just
  // with other modifiers, such as Ctrl or Alt.
  if (mods == Qt::NoModifier || mods == Qt::ShiftModifier) {
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Delete:
      case Qt::Key_Home:
      case Qt::Key_End:
      case Qt::Key_Backspace:
      case Qt::Key_Left:
      case Qt::Key_Right:
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
        return true;
      default:
        // Qt numbers its non-character keys from Key_Escape upwards. A smaller code is a
        // character, which the box must get before a one-letter shortcut of the window does.
        return event->key() < Qt::Key_Escape;
    }
  }
  for (QKeySequence::StandardKey key :
       {QKeySequence::Copy, QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Redo,
        QKeySequence::Undo, QKeySequence::SelectAll, QKeySequence::MoveToNextWord,
        QKeySequence::MoveToPreviousWord, QKeySequence::MoveToStartOfDocument,
        QKeySequence::MoveToEndOfDocument, QKeySequence::SelectNextWord,
        QKeySequence::SelectPreviousWord, QKeySequence::SelectStartOfLine,
        QKeySequence::SelectEndOfLine, QKeySequence::SelectStartOfDocument,
        QKeySequence::SelectEndOfDocument, QKeySequence::DeleteStartOfWord,
        QKeySequence::DeleteEndOfWord}) {
    if (event->matches(key)) return true;
  }
  return IsRedoKey(event);
}

// The scroll bar counts bytes, in steps large enough for an int.
std::size_t ScrollScale(std::size_t size) { return size / 0x3fffffff + 1; }

}  // namespace

// document_ has to be initialised before layout_, which is built on *document_.
TextBox::TextBox(QWidget* parent)
    : QAbstractScrollArea(parent),
      document_(std::make_unique<text_editing::TextDocument>()),
      layout_(*document_) {
  // With the bar in place at all times, the wrap width does not depend on how long the text is. A
  // bar that came and went would rewrap the rows it was meant to count.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  setAcceptDrops(true);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  viewport()->setCursor(Qt::IBeamCursor);
  // Carries clicks and steps on the bar, which OnScrollAction turns into whole rows. Values set by
  // code do not raise this signal; they arrive through scrollContentsBy.
  connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
          [this](int action) { ReportFailures([&] { OnScrollAction(action); }); });
  document_->on_change = [this](const text_editing::TextChange& change) { OnChange(change); };
  InstallTextBoxAccessibility();
  // The font comes first: UpdateScrollBar counts rows, which needs the character widths and row
  // height measured here.
  MeasureFont();
  UpdateScrollBar();
}

// The listener captures this, so it is taken off before the members start to go and nothing can
// call into a half-destroyed box.
TextBox::~TextBox() { document_->on_change = nullptr; }

// Takes over `document`, which must not be null. The sizes of both texts are noted while both
// still exist, then the old document loses its listener and is destroyed.
void TextBox::SetDocument(std::unique_ptr<text_editing::TextDocument> document) {
  text_editing::TextChange change;
  change.removed = document_->Size();
  // A text of n lines has n - 1 line breaks, so a single line counts as 0.
  change.removed_line_breaks = document_->LineCount() - 1;
  change.inserted = document->Size();
  change.inserted_line_breaks = document->LineCount() - 1;
  change.reset = true;
  document_->on_change = nullptr;
  document_ = std::move(document);
  document_->on_change = [this](const text_editing::TextChange& change) { OnChange(change); };
  // Until this call layout_ still refers to the destroyed document, so nothing may ask for rows
  // before it. OnChange does, and therefore comes after.
  layout_.SetDocument(*document_);
  // Called by hand, since swapping documents is not an edit that either document reports. With
  // reset set, caret, anchor and top all go to 0.
  OnChange(change);
  try {
    CaretMoved();
  } catch (...) {
    // The text is in; the view finds its rows again when it next paints.
  }
}

void TextBox::Insert(QStringView text) {
  ReplaceSelection(EncodeWindows1252(text), EditKind::kPaste);
  CaretMoved();
}

std::string_view TextBox::Text() { return document_->Text(); }

void TextBox::SetText(std::string text) {
  document_->SetText(std::move(text));
  CaretMoved();
}

void TextBox::SetSelection(std::size_t anchor, std::size_t caret) {
  // Positions beyond the text are brought to its bounds, so a caller with outdated positions gets
  // a valid selection.
  Select(document_->ClampPosition(anchor), document_->ClampPosition(caret));
  document_->BreakUndoGroup();
  CaretMoved();
}

// The caret, the anchor and the view's top follow every change of the text.
void TextBox::OnChange(const text_editing::TextChange& change) {
  // Example: 3 bytes at offset 10 are replaced by 5. Position 20 becomes 22, position 12 was
  // inside the removed bytes and becomes 10, and position 10 stays. For a pure insertion of 5 at
  // 10, position 10 becomes 15, so it ends up behind the new text.
  auto follow = [&](std::size_t& pos) {
    if (change.reset) {
      pos = 0;
    } else if (pos >= change.offset + change.removed) {
      // Subtracting first cannot wrap below zero, because pos is at least offset + removed here.
      pos = pos - change.removed + change.inserted;
    } else if (pos > change.offset) {
      pos = change.offset;
    }
  };
  follow(anchor_);
  follow(caret_);
  follow(top_);
  try {
    // The edit may have rewrapped the text around top_, and the painting and scrolling code
    // expects top_ to be the start of a row.
    top_ = Layout().PlaceAt(top_).start;
    UpdateScrollBar();
  } catch (...) {
    top_ = 0;  // the listener may not throw; the top row is always right
  }
  // Announced after the three positions have followed, so whoever is told and asks back finds them
  // in step with the new text.
  AnnounceTextChange(this, change);
  viewport()->update();
}

// ---- Lines and rows -------------------------------------------------------

int TextBox::WrapWidth() const { return std::max(1, viewport()->width() - 2 * kMargin); }

// The width is set at each request, so rows fit the viewport as it is now and no caller has to
// prepare the layout first.
const text_editing::RowLayout& TextBox::Layout() const {
  layout_.SetWidth(WrapWidth());
  return layout_;
}

int TextBox::XOf(const RowPlace& row, std::size_t pos) const {
  // Goes to layout_ directly, not through Layout(): `row` was computed by the layout already, and
  // its width must not have changed since.
  return kMargin + static_cast<int>(layout_.XOf(row, pos));
}

TextBox::Row TextBox::RowAt(std::size_t pos) const {
  const RowPlace place = Layout().PlaceAt(pos);
  return {place.start, place.end};
}

int TextBox::RowsPerPage() const {
  // Counts whole rows: 100 pixels between the margins with rows of 16 give 6. At least 1, so
  // paging still moves in a box lower than a row.
  return std::max(1, (viewport()->height() - 2 * kMargin) / RowHeight());
}

std::size_t TextBox::RowsShown() const {
  const int height = viewport()->height() - kMargin;
  // Counts a row cut off at the bottom too, as it must be painted: with rows of 16, 100 pixels
  // give 99 / 16 + 1 = 7, and exactly 96 give 6. A box no higher than its margin shows none.
  return height <= 0 ? 0 : static_cast<std::size_t>((height - 1) / RowHeight() + 1);
}

std::size_t TextBox::LastPageTop() const {
  // The last row of the text sits at the bottom of the page: with 6 rows to a page, the top is 5
  // rows above it. This is the furthest down that ScrollRows and UpdateScrollBar let top_ go.
  return Layout().RowsAway(document_->Size(), 1 - RowsPerPage());
}

std::vector<TextBox::Row> TextBox::RowsOnScreen() const {
  std::vector<Row> rows;
  for (const RowPlace& place : Layout().RowsFrom(top_, RowsShown())) {
    rows.push_back({place.start, place.end});
  }
  return rows;
}

QRect TextBox::CharacterRect(std::size_t pos) const {
  const text_editing::RowLayout& layout = Layout();
  // The wanted row is sought by walking down from top_, so the cost depends on the box's height,
  // not on the text's length. A null rectangle means that the position is not on screen, which
  // contextMenuEvent relies on.
  const text_editing::CharacterPlace place = layout.CharacterAt(pos);
  std::size_t row = top_;
  for (int y = kMargin; y < viewport()->height(); y += RowHeight()) {
    if (row == place.row.start) {
      return QRect(kMargin + static_cast<int>(place.x), y, place.width, RowHeight());
    }
    // Rows come in ascending order; once past the wanted one, it lies above the view and cannot
    // turn up any more.
    if (row > place.row.start || !layout.NextRow(row, &row)) break;
  }
  return QRect();
}

std::size_t TextBox::PositionAt(QPoint point) const {
  // The margins belong to the rows next to them; above the box (a selection
  // dragged out of it) are the rows before the top one.
  long rows = std::max(0, point.y() - kMargin) / RowHeight();
  // Numbered so that the first row height above the box is row -1: with rows of 16, y = -1 and y =
  // -16 give -1, and y = -17 gives -2. Plain division would put -1 into row 0.
  if (point.y() < 0) rows = -1 - (-point.y() - 1) / RowHeight();
  return Layout().PositionAt(top_, rows, point.x() - kMargin);
}

// ---- Scrolling ------------------------------------------------------------

void TextBox::ScrollRows(long rows) {
  // Moves top_ row by row between the first row and the last page's top. The bar is not touched
  // here; wheelEvent and timerEvent follow with SyncScrollBar.
  const std::size_t last = LastPageTop();
  const text_editing::RowLayout& layout = Layout();
  for (; rows > 0 && top_ < last; --rows) {
    if (!layout.NextRow(top_, &top_)) break;
  }
  for (; rows < 0; ++rows) {
    if (!layout.PreviousRow(top_, &top_)) break;
  }
  top_ = std::min(top_, last);
  viewport()->update();
}

void TextBox::UpdateScrollBar() {
  const std::size_t last = LastPageTop();
  // The text may have become shorter or the page higher, so top_ is pulled back before anything is
  // computed from it.
  top_ = std::min(top_, last);
  // The bar's values are ints, so positions are divided by a scale. Up to 1,073,741,822 bytes it
  // is 1; a text of 3,000,000,000 bytes gets 3, and the bar then runs to about a thousand million,
  // which fits.
  const std::size_t scale = ScrollScale(document_->Size());
  QScrollBar* bar = verticalScrollBar();
  bar->setRange(0, static_cast<int>(last / scale));
  // A page is about as many bytes as the screen shows.
  const std::vector<Row> rows = RowsOnScreen();
  const std::size_t shown = rows.empty() ? 0 : rows.back().end - rows.front().start;
  bar->setPageStep(static_cast<int>(std::max<std::size_t>(1, shown / scale)));
  SyncScrollBar();
}

void TextBox::SyncScrollBar() {
  // Setting the value calls scrollContentsBy, which finds that it already stands for top_ and
  // leaves top_ as it is.
  verticalScrollBar()->setValue(static_cast<int>(top_ / ScrollScale(document_->Size())));
}

void TextBox::OnScrollAction(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
      ScrollRows(1);
      break;
    case QAbstractSlider::SliderSingleStepSub:
      ScrollRows(-1);
      break;
    case QAbstractSlider::SliderPageStepAdd:
      // One row less than a page, so the last whole row before the step is the first one after it:
      // with 6 rows to a page it moves 5.
      ScrollRows(std::max(1, RowsPerPage() - 1));
      break;
    case QAbstractSlider::SliderPageStepSub:
      ScrollRows(-std::max(1, RowsPerPage() - 1));
      break;
    default:
      return;  // a drag: scrollContentsBy follows the bar
  }
  // The bar then takes this position as its value.
  verticalScrollBar()->setSliderPosition(static_cast<int>(top_ / ScrollScale(document_->Size())));
}

void TextBox::scrollContentsBy(int, int) {
  ReportFailures([&] {
    // Moved by the user: the top row is the one at the bar's place in the text.
    const QScrollBar* bar = verticalScrollBar();
    const std::size_t scale = ScrollScale(document_->Size());
    // Tells a move by the user from a value set by SyncScrollBar. Division loses the remainder:
    // with a scale of 3, top_ = 16 shows as value 5, and computing back would give 15, perhaps in
    // the row before. So top_ is recomputed just when the value does not stand for it.
    if (static_cast<std::size_t>(bar->value()) != top_ / scale) {
      // At the bar's end the exact last page is used, as the rounded value can fall short of it: a
      // last top of 17 with a scale of 3 gives a maximum of 5, which leads back to 15.
      top_ = bar->value() == bar->maximum()
                 ? LastPageTop()
                 : Layout().PlaceAt(static_cast<std::size_t>(bar->value()) * scale).start;
    }
    viewport()->update();
  });
}

void TextBox::EnsureVisible(std::size_t pos) {
  const text_editing::RowLayout& layout = Layout();
  const std::size_t row = layout.PlaceAt(pos).start;
  // A row above the view becomes the top row, and one below it becomes the last whole row; a row
  // already within the page leaves the view alone, so the text does not jump while typing.
  if (row < top_) {
    top_ = row;
  } else {
    std::size_t shown = top_;
    for (int i = 0; i < RowsPerPage(); ++i) {
      if (shown == row) return;
      if (!layout.NextRow(shown, &shown)) break;
    }
    top_ = layout.RowsAway(row, 1 - RowsPerPage());
  }
  SyncScrollBar();
  viewport()->update();
}

void TextBox::wheelEvent(QWheelEvent* event) {
  ReportFailures([&] {
    // Fine wheels and touchpads send parts of a step, which is 120. Three events of 50 make 150:
    // one notch is scrolled and 30 are kept for the next event. Turning the other way works alike,
    // as division and remainder both round towards zero.
    wheel_rest_ += event->angleDelta().y();
    const long notches = wheel_rest_ / QWheelEvent::DefaultDeltasPerStep;
    wheel_rest_ %= QWheelEvent::DefaultDeltasPerStep;
    if (notches != 0) {
      // A positive angle means turning away from the user, which goes up in the text, hence the
      // minus.
      ScrollRows(-notches * QApplication::wheelScrollLines());
      SyncScrollBar();
    }
    event->accept();
  });
}

void TextBox::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  ReportFailures([&] {
    top_ = Layout().PlaceAt(top_).start;  // rows wrap anew at the new width
    UpdateScrollBar();
  });
}

// ---- The caret and the keys -----------------------------------------------

void TextBox::MoveCaret(std::size_t pos, bool extend) {
  caret_ = pos;
  if (!extend) anchor_ = pos;
  // Ends the undo group, so what is typed at the new place is not undone together with what was
  // typed at the old one.
  document_->BreakUndoGroup();
}

// Returns false for a key that moves nothing, and keyPressEvent then tries it as an edit. `extend`
// is written anew by each match that is tried, so it belongs to the one that succeeded.
bool TextBox::MoveKey(QKeyEvent* event) {
  using Key = QKeySequence;
  const TextRange selection = Selection().Normalized();
  const auto matches = [event](Key::StandardKey move, Key::StandardKey select, bool* extend) {
    *extend = event->matches(select);
    return *extend || event->matches(move);
  };
  bool extend = false;
  std::size_t pos = caret_;
  bool vertical = false;
  if (matches(Key::MoveToNextChar, Key::SelectNextChar, &extend)) {
    // With a selection and no Shift, the arrow collapses it instead of going on from the caret:
    // from 3 to 8, Right goes to 8 and Left to 3, whichever end the caret is at.
    pos = !extend && !selection.empty() ? selection.end : document_->CharAfter(caret_);
  } else if (matches(Key::MoveToPreviousChar, Key::SelectPreviousChar, &extend)) {
    pos = !extend && !selection.empty() ? selection.start : document_->CharBefore(caret_);
  } else if (matches(Key::MoveToNextWord, Key::SelectNextWord, &extend)) {
    pos = document_->NextWordStart(caret_);
  } else if (matches(Key::MoveToPreviousWord, Key::SelectPreviousWord, &extend)) {
    pos = document_->PreviousWordStart(caret_);
  } else if (matches(Key::MoveToStartOfLine, Key::SelectStartOfLine, &extend)) {
    pos = Layout().PlaceAt(caret_).start;
  } else if (matches(Key::MoveToEndOfLine, Key::SelectEndOfLine, &extend)) {
    pos = Layout().EndOfRow(caret_);
  } else if (matches(Key::MoveToStartOfBlock, Key::SelectStartOfBlock, &extend)) {
    // A block is a line of the document with all its wrapped rows, whereas the two "line" moves
    // above stay within the row on screen.
    pos = document_->LineStart(document_->LineOf(caret_));
  } else if (matches(Key::MoveToEndOfBlock, Key::SelectEndOfBlock, &extend)) {
    pos = document_->LineEnd(document_->LineOf(caret_));
  } else if (matches(Key::MoveToStartOfDocument, Key::SelectStartOfDocument, &extend)) {
    pos = 0;
  } else if (matches(Key::MoveToEndOfDocument, Key::SelectEndOfDocument, &extend)) {
    pos = document_->Size();
  } else {
    long rows = 0;
    if (matches(Key::MoveToNextLine, Key::SelectNextLine, &extend)) {
      rows = 1;
    } else if (matches(Key::MoveToPreviousLine, Key::SelectPreviousLine, &extend)) {
      rows = -1;
    } else if (matches(Key::MoveToNextPage, Key::SelectNextPage, &extend)) {
      rows = RowsPerPage();
    } else if (matches(Key::MoveToPreviousPage, Key::SelectPreviousPage, &extend)) {
      rows = -RowsPerPage();
    } else {
      return false;
    }
    vertical = true;
    const text_editing::RowLayout& layout = Layout();
    const RowPlace here = layout.PlaceAt(caret_);
    // A negative value means that no column is remembered. The first vertical move stores the
    // caret's x and later ones reuse it, so going from x = 200 through a short line and on to a
    // long one returns to 200.
    if (wanted_x_ < 0) wanted_x_ = layout.XOf(here, caret_);
    const std::size_t row = layout.RowsAway(caret_, rows);
    if (row == here.start) {
      // No row further that way: selecting goes to the text's end, as in
      // Qt's own text boxes; a plain move stays.
      if (extend) pos = rows < 0 ? 0 : document_->Size();
    } else {
      pos = layout.PositionInRow(layout.PlaceAt(row), wanted_x_);
      // Page keys scroll by as many rows as the caret moves, so it keeps its height in the view
      // except near the ends of the text.
      if (rows > 1 || rows < -1) ScrollRows(rows);
    }
  }
  const long long keep_x = wanted_x_;
  MoveCaret(pos, extend);
  // Any sideways move forgets the column, and the next vertical one starts from where the caret
  // then is.
  wanted_x_ = vertical ? keep_x : -1;
  if (extend) SetPrimarySelection();
  return true;
}

// Returns true for a key it knows even when there was nothing to do, such as Undo with an empty
// history, so that such a key is not passed on to the window.
bool TextBox::EditKey(QKeyEvent* event) {
  const TextRange selection = Selection().Normalized();
  if (event->matches(QKeySequence::SelectAll)) {
    SelectAll();
    SetPrimarySelection();
  } else if (event->matches(QKeySequence::Copy)) {
    Copy();
  } else if (event->key() == Qt::Key_Backspace &&
             !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) {
    DeleteRange(selection.empty() ? TextRange{document_->CharBefore(caret_), caret_} : selection,
                EditKind::kBackspace);
  } else if (event->matches(QKeySequence::InsertParagraphSeparator) ||
             event->matches(QKeySequence::InsertLineSeparator)) {
    // A line break is entered as the two bytes CR and LF, for Enter and for the line separator key
    // alike.
    ReplaceSelection("\r\n", EditKind::kTyping);
  } else if (event->matches(QKeySequence::Undo)) {
    Undo();
  } else if (IsRedoKey(event)) {
    Redo();
  } else if (event->matches(QKeySequence::Cut)) {
    Cut();
  } else if (event->matches(QKeySequence::Paste)) {
    Paste();
  } else if (event->matches(QKeySequence::Delete)) {
    DeleteRange(selection.empty() ? TextRange{caret_, document_->CharAfter(caret_)} : selection,
                EditKind::kDelete);
  } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
    DeleteRange(selection.empty() ? TextRange{caret_, document_->NextWordStart(caret_)} : selection,
                EditKind::kOther);
  } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
    DeleteRange(
        selection.empty() ? TextRange{document_->PreviousWordStart(caret_), caret_} : selection,
        EditKind::kOther);
  } else if (event->matches(QKeySequence::DeleteEndOfLine)) {
    const std::size_t end = document_->LineEnd(document_->LineOf(caret_));
    // In a line from 10 to 25, a caret at 12 removes 12 to 25. A caret already at 25 removes the
    // character after it instead, which joins the next line on.
    DeleteRange({caret_, end == caret_ ? document_->CharAfter(caret_) : end}, EditKind::kOther);
  } else {
    return false;
  }
  return true;
}

void TextBox::keyPressEvent(QKeyEvent* event) {
  // Accepted up front, and ignored again just in the last branch: a key whose edit fails must not
  // go on to act as a shortcut or reach the parent widget.
  event->accept();
  ReportFailures([&] {
    if (IsMenuKey(event)) {
      // Asked for from the keyboard: at the caret, or in the middle of the
      // box when the caret is scrolled out of view.
      const QPoint middle = viewport()->rect().center();
      QContextMenuEvent menu(QContextMenuEvent::Keyboard, middle, viewport()->mapToGlobal(middle));
      // Moves are tried before edits and typing last, so a key with a command is not also inserted
      // as text.
      contextMenuEvent(&menu);
    } else if (MoveKey(event) || EditKey(event)) {
      CaretMoved();
    } else if (TypesText(event)) {
      ReplaceSelection(EncodeWindows1252(event->text()), EditKind::kTyping);
      CaretMoved();
    } else {
      // Alt with a letter, function keys: for the window's menus and shortcuts.
      event->ignore();
    }
  });
}

bool TextBox::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (IsTextEditingKey(key) || TypesText(key) || IsMenuKey(key)) {
      // Qt asks this before it looks for a shortcut. Accepting makes the key come back as an
      // ordinary press for keyPressEvent; otherwise a window action on Ctrl+C, say, would take it.
      key->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

// ---- Edits ----------------------------------------------------------------

void TextBox::Select(std::size_t anchor, std::size_t caret) {
  // Leaves the undo group open, unlike MoveCaret: ReplaceRange calls this after each typed letter,
  // and closing the group there would make each letter an undo step of its own.
  anchor_ = anchor;
  caret_ = caret;
  wanted_x_ = -1;
}

void TextBox::ReplaceRange(TextRange range, std::string_view bytes, EditKind kind) {
  // on_change has run by the time this returns, so OnChange has already moved caret and anchor;
  // they are then set to the end of what was inserted.
  const std::size_t end = document_->Replace(range, bytes, kind).end;
  Select(end, end);
}

void TextBox::ReplaceSelection(std::string_view bytes, EditKind kind) {
  ReplaceRange(Selection(), bytes, kind);
}

void TextBox::DeleteRange(TextRange range, EditKind kind) {
  // An empty range changes neither the text nor the selection, so callers need not check for it.
  if (!range.empty()) ReplaceRange(range, {}, kind);
}

void TextBox::Replace(TextRange range, QStringView text, EditKind kind) {
  // Positions beyond the text are clamped before the edit, not refused.
  ReplaceRange({document_->ClampPosition(range.start), document_->ClampPosition(range.end)},
               EncodeWindows1252(text), kind);
  CaretMoved();
}

void TextBox::Undo() {
  if (!document_->CanUndo()) return;
  // The caret goes to the end of the text that the undo touched, and no selection is left.
  const std::size_t end = document_->ClampPosition(document_->Undo().end);
  Select(end, end);
  CaretMoved();
}

void TextBox::Redo() {
  if (!document_->CanRedo()) return;
  const std::size_t end = document_->ClampPosition(document_->Redo().end);
  Select(end, end);
  CaretMoved();
}

void TextBox::Copy() const {
  const TextRange selection = Selection().Normalized();
  // Copying nothing keeps what the clipboard held before. Otherwise the clipboard takes ownership
  // of the new object.
  if (selection.empty()) return;
  QGuiApplication::clipboard()->setMimeData(new TextMimeData(document_->Copy(selection)));
}

void TextBox::Cut() {
  if (Selection().empty()) return;
  // Copied first: if that throws, for want of memory say, the text has not yet been deleted.
  Copy();
  DeleteRange(Selection(), EditKind::kCut);
  CaretMoved();
}

void TextBox::Paste() {
  InsertFromMimeData(QGuiApplication::clipboard()->mimeData(), EditKind::kPaste);
  CaretMoved();
}

void TextBox::DeleteSelection() {
  DeleteRange(Selection(), EditKind::kOther);
  CaretMoved();
}

void TextBox::SelectAll() {
  anchor_ = 0;
  caret_ = document_->Size();
  document_->BreakUndoGroup();
  CaretMoved(false);
}

void TextBox::InsertFromMimeData(const QMimeData* data, EditKind kind) {
  // The text is taken once: a large one is costly to convert.
  if (data == nullptr || !data->hasText()) return;
  const QString text = data->text();
  // An empty text is skipped altogether, as inserting it would delete the selection.
  if (!text.isEmpty()) ReplaceSelection(EncodeWindows1252(text), kind);
}

void TextBox::SetPrimarySelection() const {
  QClipboard* clipboard = QGuiApplication::clipboard();
  // Platforms without a primary selection are left out, and an empty selection does not wipe the
  // one offered before, by this box or another program.
  if (!clipboard->supportsSelection() || Selection().empty()) return;
  // Records the range and the revision alone, so selecting a huge text copies nothing. The range
  // is normalised because the caret may lie before the anchor.
  clipboard->setMimeData(new SelectionMimeData(this, Selection().Normalized()),
                         QClipboard::Selection);
}

void TextBox::CaretMoved(bool ensure_visible) {
  if (ensure_visible) EnsureVisible(caret_);
  // Shown at once with its blinking started afresh, so the caret stays visible while it moves. The
  // flash time is a full cycle, on and off, hence the half.
  caret_shown_ = true;
  if (blink_.isActive()) blink_.start(QApplication::cursorFlashTime() / 2, this);
  // told_caret_ and told_anchor_ hold what was last announced, so a second call for the same key,
  // as after Undo, is not announced twice.
  if (told_caret_ != caret_ || told_anchor_ != anchor_) {
    // A selection was there, or is there now.
    const bool selection_changed = told_anchor_ != told_caret_ || anchor_ != caret_;
    told_caret_ = caret_;
    told_anchor_ = anchor_;
    // Makes the input method ask again for the caret's rectangle and the text around it, so its
    // window follows the caret.
    updateMicroFocus();
    AnnounceCaret(this, selection_changed);
  }
  viewport()->update();
}

QMenu* TextBox::CreateContextMenu() {
  auto* menu = new QMenu(this);
  const auto add = [&](const char* text, QKeySequence::StandardKey key, bool enabled,
                       std::function<void()> command) {
    // The labels are looked up in the context of Qt's own text boxes, so Qt's translations serve
    // for them.
    QString label = QCoreApplication::translate("QWidgetTextControl", text);
    if (key != QKeySequence::UnknownKey &&
        !QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus)) {
      // The part after the tab is shown as the shortcut but is mere text. No shortcut is set on
      // the action, so the key itself goes on through keyPressEvent.
      label += QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText);
    }
    QAction* action = menu->addAction(label);
    action->setEnabled(enabled);
    // The box is the connection's context, so the command cannot run once the box is gone.
    QObject::connect(action, &QAction::triggered, this,
                     [command = std::move(command)] { ReportFailures(command); });
  };
  const bool selected = !Selection().empty();
  add("&Undo", QKeySequence::Undo, document_->CanUndo(), [this] { Undo(); });
  add("&Redo", QKeySequence::Redo, document_->CanRedo(), [this] { Redo(); });
  menu->addSeparator();
  add("Cu&t", QKeySequence::Cut, selected, [this] { Cut(); });
  add("&Copy", QKeySequence::Copy, selected, [this] { Copy(); });
  add("&Paste", QKeySequence::Paste, HasText(QGuiApplication::clipboard()->mimeData()),
      [this] { Paste(); });
  add("Delete", QKeySequence::UnknownKey, selected, [this] { DeleteSelection(); });
  menu->addSeparator();
  add("Select All", QKeySequence::SelectAll, document_->Size() > 0, [this] {
    SelectAll();
    SetPrimarySelection();
  });
  return menu;
}

void TextBox::contextMenuEvent(QContextMenuEvent* event) {
  ReportFailures([&] {
    QMenu* menu = CreateContextMenu();
    // popup() returns while the menu is still open, so the menu has to delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPoint at = event->globalPos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
      // Asked for from the keyboard: at the caret, when it is on screen.
      const QRect caret = CharacterRect(caret_);
      if (!caret.isNull()) at = viewport()->mapToGlobal(caret.bottomLeft());
    }
    menu->popup(at);
  });
}

// ---- Input methods --------------------------------------------------------

void TextBox::inputMethodEvent(QInputMethodEvent* event) {
  ReportFailures([&] {
    const QString& commit = event->commitString();
    // A replacement length without committed text is a deletion asked for by the input method, so
    // it is an edit as well.
    if (!commit.isEmpty() || event->replacementLength() > 0) {
      TextRange range = Selection();
      if (range.empty() && (event->replacementStart() != 0 || event->replacementLength() > 0)) {
        // Characters around the caret, within its line.
        const std::size_t line = document_->LineOf(caret_);
        const long long from = static_cast<long long>(caret_) + event->replacementStart();
        const long long first = static_cast<long long>(document_->LineStart(line));
        const long long last = static_cast<long long>(document_->LineEnd(line));
        // The sums are signed, as the start may be negative. With the caret at 50 in a line from
        // 40 to 60, a start of -3 and a length of 3 replace 47 to 50; a start of -20 is held at
        // 40. The end is kept from falling before the start.
        const long long start = std::clamp(from, first, last);
        const long long end = std::clamp(from + event->replacementLength(), start, last);
        range = {static_cast<std::size_t>(start), static_cast<std::size_t>(end)};
      }
      ReplaceRange(range, EncodeWindows1252(commit), EditKind::kTyping);
    }
    // Text being composed stays out of the document, so undo, copying and positions know nothing
    // of it until it is committed; paintEvent draws it at the caret.
    preedit_ = event->preeditString();
    event->accept();
    CaretMoved();
  });
}

QVariant TextBox::inputMethodQuery(Qt::InputMethodQuery query) const {
  try {
    // The text around the caret that an input method may look at: its line,
    // but no more than this many bytes either side. Found only for the
    // queries about text: the others come far more often.
    constexpr std::size_t kAround = 512;
    const auto around = [&] {
      const std::size_t line = document_->LineOf(caret_);
      // Subtracting at most caret_ itself avoids going below zero: a caret at 100 gives 0, one at
      // 2000 gives 1488. The line's start and end then narrow the range.
      return TextRange{std::max(document_->LineStart(line), caret_ - std::min(caret_, kAround)),
                       std::min(document_->LineEnd(line), caret_ + kAround)};
    };
    switch (query) {
      case Qt::ImEnabled:
        return true;
      case Qt::ImHints:
        return int(Qt::ImhMultiLine);
      case Qt::ImFont:
        return font();
      case Qt::ImCursorRectangle:
      case Qt::ImAnchorRectangle: {
        QRect rect = CharacterRect(query == Qt::ImCursorRectangle ? caret_ : anchor_);
        rect.setWidth(1);
        // CharacterRect counts from the viewport's corner, but Qt expects the rectangle in the
        // widget's own coordinates.
        return rect.translated(viewport()->pos());
      }
      case Qt::ImSurroundingText:
        return DecodePlainText(document_->Bytes(around()));
      case Qt::ImCursorPosition:
        return static_cast<int>(caret_ - around().start);
      case Qt::ImAnchorPosition: {
        const TextRange text = around();
        // The anchor may be far outside the excerpt and is then reported at its nearer edge: with
        // an excerpt from 1488 to 2512, an anchor at 10 gives 0.
        return static_cast<int>(std::clamp(anchor_, text.start, text.end) - text.start);
      }
      case Qt::ImAbsolutePosition:
        return static_cast<qlonglong>(caret_);
      case Qt::ImCurrentSelection: {
        const TextRange selection = Selection().Normalized();
        // Beyond 64 KiB the answer is an empty string, since a query can come often and converting
        // a huge selection each time would hold up the window.
        if (selection.size() > 64 * 1024) return QString();
        return DecodePlainText(document_->Bytes(selection));
      }
      case Qt::ImTextBeforeCursor:
        return DecodePlainText(document_->Bytes({around().start, caret_}));
      case Qt::ImTextAfterCursor:
        return DecodePlainText(document_->Bytes({caret_, around().end}));
      case Qt::ImMaximumTextLength:
        return QVariant();
      default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
  } catch (...) {
    // A query that fails is answered with a null value, which an input method takes as nothing
    // known.
    return QVariant();
  }
}

// ---- The mouse ------------------------------------------------------------

void TextBox::mousePressEvent(QMouseEvent* event) {
  ReportFailures([&] {
    // Committing puts the composed text into the document and can shift what is under the mouse,
    // so it comes before the position is worked out.
    if (!preedit_.isEmpty()) QGuiApplication::inputMethod()->commit();
    if (event->button() != Qt::LeftButton) return;
    const QPoint point = event->position().toPoint();
    mouse_point_ = press_point_ = point;
    const std::size_t pos = PositionAt(point);
    const TextRange selection = Selection().Normalized();
    // Qt delivers a third click as an ordinary press. It counts as a triple click while the timer
    // from mouseDoubleClickEvent runs and the mouse has stayed near the same point.
    if (triple_click_.isActive() &&
        (point - double_click_point_).manhattanLength() < QApplication::startDragDistance()) {
      // A third click selects the line, with its line break.
      triple_click_.stop();
      const std::size_t line = document_->LineOf(pos);
      // The last line has no break after it, so there the selection stops at the line's end.
      Select(document_->LineStart(line), line + 1 < document_->LineCount()
                                             ? document_->LineStart(line + 1)
                                             : document_->LineEnd(line));
      // Movement before the button is released would otherwise cut the line's selection back to
      // the mouse. The release then does nothing for kNone, so the primary selection is set here.
      press_ = Press::kNone;
      document_->BreakUndoGroup();
      SetPrimarySelection();
      CaretMoved();
      return;
    }
    if (event->modifiers() & Qt::ShiftModifier) {
      MoveCaret(pos, true);
      press_ = Press::kSelect;
    } else if (!selection.empty() && selection.start <= pos && pos <= selection.end) {
      // The selection has to survive the press: mouseMoveEvent needs it to start a drag, and
      // mouseReleaseEvent drops it when the mouse did not move far enough.
      press_ = Press::kMightDrag;  // a click, or the start of a drag
      return;
    } else {
      MoveCaret(pos, false);
      press_ = Press::kSelect;
    }
    wanted_x_ = -1;
    CaretMoved();
  });
}

void TextBox::mouseDoubleClickEvent(QMouseEvent* event) {
  ReportFailures([&] {
    if (event->button() != Qt::LeftButton) return;
    const TextRange word = document_->WordAt(PositionAt(event->position().toPoint())).Normalized();
    // Remembered so that moving on with the button down extends by whole words around this one.
    press_word_ = word;
    press_ = Press::kWords;
    double_click_point_ = event->position().toPoint();
    // The time allowed for a third click starts at the second.
    triple_click_.start(QApplication::doubleClickInterval(), this);
    Select(word.start, word.end);
    document_->BreakUndoGroup();
    SetPrimarySelection();
    CaretMoved();
  });
}

void TextBox::mouseMoveEvent(QMouseEvent* event) {
  ReportFailures([&] {
    if (!(event->buttons() & Qt::LeftButton)) return;
    const QPoint point = event->position().toPoint();
    mouse_point_ = point;
    if (press_ == Press::kMightDrag) {
      if ((point - press_point_).manhattanLength() > QApplication::startDragDistance()) {
        // Set before the drag, which runs an event loop of its own, so that further mouse events
        // reaching the box do not start a second one.
        press_ = Press::kNone;
        StartDrag();
      }
      return;
    }
    if (press_ == Press::kNone) return;
    const std::size_t pos = PositionAt(point);
    if (press_ == Press::kWords) {
      const TextRange word = document_->WordAt(pos).Normalized();
      // The word first clicked stays selected whole. With it at 10 to 15, moving back to 4 inside
      // a word from 2 to 6 puts the anchor at 15 and the caret at 2; moving on to 22 inside one
      // from 20 to 25 gives 10 and 25.
      if (pos < press_word_.start) {
        anchor_ = press_word_.end;
        caret_ = word.start;
      } else {
        anchor_ = press_word_.start;
        caret_ = std::max(word.end, press_word_.end);
      }
    } else {
      caret_ = pos;
    }
    // Out of the box while selecting: the view follows on a timer.
    if (point.y() < 0 || point.y() >= viewport()->height()) {
      // A running timer is not started again, or steady mouse movement would keep putting off its
      // next tick.
      if (!auto_scroll_.isActive()) auto_scroll_.start(50, this);
    } else {
      auto_scroll_.stop();
    }
    // The view is not made to follow here: outside the box the timer scrolls at its own pace, and
    // jumping to the caret would run ahead of it.
    CaretMoved(false);
  });
}

void TextBox::mouseReleaseEvent(QMouseEvent* event) {
  ReportFailures([&] {
    auto_scroll_.stop();
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
      if (press_ == Press::kMightDrag) {
        MoveCaret(PositionAt(point), false);  // a click in the selection
        CaretMoved();
      } else if (press_ != Press::kNone) {
        // Offered once the selection is finished, not at each step of the mouse.
        SetPrimarySelection();
      }
      press_ = Press::kNone;
    } else if (event->button() == Qt::MiddleButton &&
               QGuiApplication::clipboard()->supportsSelection()) {
      // Collapses the selection first, so the pasted text is inserted at the click and replaces
      // nothing. The box's own selection can still be pasted, as SelectionMimeData keeps its own
      // range and the text has not changed yet.
      MoveCaret(PositionAt(point), false);
      InsertFromMimeData(QGuiApplication::clipboard()->mimeData(QClipboard::Selection),
                         EditKind::kPaste);
      CaretMoved();
    }
  });
}

void TextBox::StartDrag() {
  const TextRange selection = Selection().Normalized();
  // Taken before exec(), which returns after the drop: a different revision afterwards shows that
  // the text was edited meanwhile.
  const std::uint64_t revision = document_->Revision();
  // The viewport is the drag's source, by which dropEvent recognises text coming from this box.
  auto* drag = new QDrag(viewport());
  drag->setMimeData(new TextMimeData(document_->Copy(selection)));
  const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
  // Moved into another program: the text leaves this one. (Moved within the
  // box, the drop did all.)
  if (action == Qt::MoveAction && document_->Revision() == revision) {
    DeleteRange(selection, EditKind::kCut);
    CaretMoved();
  }
}

void TextBox::dragEnterEvent(QDragEnterEvent* event) {
  ReportFailures([&] {
    if (HasText(event->mimeData())) {
      event->acceptProposedAction();
    } else {
      event->ignore();
    }
  });
}

void TextBox::dragMoveEvent(QDragMoveEvent* event) {
  ReportFailures([&] {
    if (!HasText(event->mimeData())) {
      event->ignore();
      return;
    }
    mouse_point_ = event->position().toPoint();
    // Kept apart from caret_, so the place of the drop can be shown while the selection being
    // dragged stays as it is.
    drop_caret_ = PositionAt(mouse_point_);
    event->acceptProposedAction();
    // Near the top or the bottom edge, the view scrolls on a timer.
    drag_over_ = true;
    // The edge zone is one row high: with rows of 16 in a viewport of 200, y below 16 or from 184
    // on. It lies inside the box, since a drag outside it sends no more moves.
    const bool near_edge =
        mouse_point_.y() < RowHeight() || mouse_point_.y() >= viewport()->height() - RowHeight();
    if (near_edge && !auto_scroll_.isActive()) {
      auto_scroll_.start(100, this);
    } else if (!near_edge) {
      auto_scroll_.stop();
    }
    viewport()->update();
  });
}

void TextBox::dragLeaveEvent(QDragLeaveEvent*) {
  // Resets the drag's state in full: a timer left running would go on scrolling, and a drop_caret_
  // other than npos would stay painted.
  drag_over_ = false;
  auto_scroll_.stop();
  drop_caret_ = std::string::npos;
  viewport()->update();
}

void TextBox::dropEvent(QDropEvent* event) {
  ReportFailures([&] {
    // Cleared before anything can return or throw, so no drop mark or scrolling is left behind
    // even when the data is refused.
    drag_over_ = false;
    auto_scroll_.stop();
    drop_caret_ = std::string::npos;
    viewport()->update();
    const QMimeData* data = event->mimeData();
    if (!HasText(data)) {
      event->ignore();
      return;
    }
    const std::size_t pos = PositionAt(event->position().toPoint());
    const std::string bytes = EncodeWindows1252(data->text());
    const bool from_here = event->source() == viewport() || event->source() == this;
    const TextRange selection = Selection().Normalized();
    if (from_here && event->dropAction() == Qt::MoveAction) {
      event->acceptProposedAction();
      if (selection.start <= pos && pos <= selection.end) return;  // dropped on itself
      // In first, out second: should memory run out in between, the text is
      // there twice rather than not at all.
      const TextRange inserted = document_->Replace(TextRange::At(pos), bytes, EditKind::kMove);
      // Example with 10 to 15 selected: dropped at 3, the copy takes 3 to 8, the original has
      // shifted by 5 and is removed at 15 to 20, and the caret ends at 8. Dropped at 20, the
      // original is still at 10 to 15, and removing it draws the caret back from 25 to 20.
      const std::size_t shift = pos <= selection.start ? inserted.size() : 0;
      document_->Replace({selection.start + shift, selection.end + shift}, {}, EditKind::kMove);
      const std::size_t end =
          pos <= selection.start ? inserted.end : inserted.end - selection.size();
      Select(end, end);
    } else {
      // Text from elsewhere, or copied within the box, goes in at the drop point; the selection is
      // not replaced.
      ReplaceRange(TextRange::At(pos), bytes, EditKind::kDrop);
      event->acceptProposedAction();
    }
    setFocus(Qt::OtherFocusReason);
    CaretMoved();
  });
}

// ---- Focus, timers, font --------------------------------------------------

void TextBox::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  caret_shown_ = true;
  const int flash = QApplication::cursorFlashTime();
  // A flash time of 0 means that the caret should not blink. The timer then stays off, and
  // CaretMoved restarts just a running one, so the caret remains steadily visible.
  if (flash >= 2) blink_.start(flash / 2, this);
  viewport()->update();
}

void TextBox::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  document_->BreakUndoGroup();
  blink_.stop();
  caret_shown_ = false;
  viewport()->update();
}

void TextBox::timerEvent(QTimerEvent* event) {
  if (event->timerId() == triple_click_.timerId()) {
    // The timer would repeat until stopped; one tick is enough to say that the next click comes
    // too late for a triple click.
    triple_click_.stop();
  } else if (event->timerId() == blink_.timerId()) {
    caret_shown_ = !caret_shown_;
    viewport()->update();
  } else if (event->timerId() == auto_scroll_.timerId()) {
    ReportFailures([&] {
      // During a drag the edge zones lie inside the box, as in dragMoveEvent; while selecting, the
      // mouse is above or below the box.
      const bool up = drag_over_ ? mouse_point_.y() < RowHeight() : mouse_point_.y() < 0;
      ScrollRows(up ? -1 : 1);
      SyncScrollBar();
      // The mouse may be outside the view, so the caret is put in the row at the nearer edge, the
      // one that has just scrolled in.
      const QPoint inside(mouse_point_.x(),
                          std::clamp(mouse_point_.y(), 0, viewport()->height() - 1));
      if (drag_over_) {
        drop_caret_ = PositionAt(inside);
        viewport()->update();
        return;
      }
      if (press_ == Press::kSelect) caret_ = PositionAt(inside);
      CaretMoved(false);
    });
  } else {
    QAbstractScrollArea::timerEvent(event);
  }
}

void TextBox::MeasureFont() {
  const QFontMetrics metrics(font());
  row_height_ = std::max(1, metrics.height());
  ascent_ = metrics.ascent();
  const int blank = std::max(1, metrics.horizontalAdvance(QLatin1Char(' ')));
  text_editing::AdvanceWidths widths;
  widths.SetTabStops(kTabStopDistance);
  raw_font_ = QRawFont::fromFont(font());
  for (int b = 0; b < 256; ++b) {
    const QChar c(encoding::Windows1252ToUnicode(static_cast<unsigned char>(b)));
    const bool control = IsControlCharacter(c);
    // Bytes that take up room but draw nothing; PaintRow passes over them.
    blank_[b] = control || c == QLatin1Char(' ');
    // 0 marks a byte that has no single glyph in this font. Unless it is blank, PaintRow draws it
    // as text, for which Qt can turn to another font.
    glyphs_[b] = 0;
    if (control) {
      widths.Set(static_cast<unsigned char>(b), blank);
    } else {
      // Each byte has one fixed width, whatever its neighbours are. The layout and PaintRow add up
      // the same widths, so the caret, the mouse and the glyphs agree.
      widths.Set(static_cast<unsigned char>(b), metrics.horizontalAdvance(c));
      if (!blank_[b] && raw_font_.isValid() && raw_font_.supportsCharacter(c)) {
        const QList<quint32> indexes = raw_font_.glyphIndexesForString(QString(c));
        if (indexes.size() == 1) glyphs_[b] = indexes[0];
      }
    }
  }
  layout_.SetAdvanceWidths(widths);
}

void TextBox::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  ReportFailures([&] {
    if (event->type() == QEvent::FontChange) {
      // Measured before the rows are asked for: new widths move the wraps, and a new row height
      // changes the rows to a page.
      MeasureFont();
      top_ = Layout().PlaceAt(top_).start;
      UpdateScrollBar();
    }
    viewport()->update();
  });
}

// ---- Painting -------------------------------------------------------------

void TextBox::PaintRow(QPainter& painter, const RowPlace& row, int y, TextRange selection) const {
  const QPalette::ColorGroup group =
      !isEnabled() ? QPalette::Disabled : (hasFocus() ? QPalette::Active : QPalette::Inactive);
  const ByteSpan bytes = document_->Bytes({row.start, row.end});
  const int baseline = y + ascent_;
  // The selection's background, with a blank's width for a selected line break.
  const std::size_t from = std::max(selection.start, row.start);
  const std::size_t to = std::min(selection.end, row.end);
  const text_editing::AdvanceWidths& widths = layout_.Widths();
  // The second condition serves a row with no selected bytes whose break is selected, such as an
  // empty line at 30 within a selection from 25 to 35. Without it the empty line would show as a
  // gap in the selection.
  if (from < to || (selection.start <= row.end && selection.end > row.end)) {
    int left = XOf(row, from);
    int right = from < to ? XOf(row, to) : left;
    // A wrapped row ends without a line break, so just the last row of a line gets the extra
    // blank.
    if (row.end == row.line_end && selection.end > row.end) right += widths.At(' ', 0);
    painter.fillRect(QRect(left, y, right - left, RowHeight()),
                     palette().brush(group, QPalette::Highlight));
  }
  // Index 0 gathers the plain glyphs and index 1 the selected ones, so a row is drawn in at most
  // two glyph runs instead of one call for each character.
  QList<quint32> glyphs[2];
  QList<QPointF> positions[2];
  const QColor colours[2] = {palette().color(QPalette::Text),
                             palette().color(group, QPalette::HighlightedText)};
  int x = kMargin;
  const int right = viewport()->width();
  for (std::size_t i = 0; i < bytes.size() && x < right; ++i) {
    const unsigned char b = bytes[i];
    const std::size_t pos = row.start + i;
    const int selected = pos >= selection.start && pos < selection.end;
    if (glyphs_[b] != 0) {
      glyphs[selected].push_back(glyphs_[b]);
      positions[selected].push_back(QPointF(x, baseline));
    } else if (!blank_[b]) {
      // A character the box's font lacks: Qt finds it in another font.
      painter.setPen(colours[selected]);
      painter.drawText(QPoint(x, baseline), QString(QChar(encoding::Windows1252ToUnicode(b))));
    }
    // The width depends on the distance from the row's start because of tabs, so the margin is
    // taken off.
    x += widths.At(b, x - kMargin);
  }
  for (int s = 0; s < 2; ++s) {
    if (glyphs[s].empty()) continue;
    QGlyphRun run;
    run.setRawFont(raw_font_);
    run.setGlyphIndexes(glyphs[s]);
    run.setPositions(positions[s]);
    painter.setPen(colours[s]);
    // The origin is 0, 0 because the positions already hold viewport coordinates and the baseline.
    painter.drawGlyphRun(QPointF(0, 0), run);
  }
}

void TextBox::paintEvent(QPaintEvent*) {
  ReportAfterPaint(this, [&] {
    QPainter painter(viewport());
    const TextRange selection = Selection().Normalized();
    const bool caret = hasFocus() && caret_shown_;
    const text_editing::RowLayout& layout = Layout();
    const std::size_t caret_row = layout.PlaceAt(caret_).start;
    const bool dropping = drop_caret_ != std::string::npos;
    // The 0 is a filler: drop_row is read just when `dropping` is true.
    const std::size_t drop_row = dropping ? layout.PlaceAt(drop_caret_).start : 0;
    const int caret_width = std::max(1, style()->pixelMetric(QStyle::PM_TextCursorWidth));
    int y = kMargin;
    // Only the rows in view are asked for and painted, starting at top_, however long the text is.
    for (const RowPlace& row : layout.RowsFrom(top_, RowsShown())) {
      PaintRow(painter, row, y, selection);
      // Composed text takes the caret's place in its row, and shows whether or not the caret is in
      // its visible phase.
      if (row.start == caret_row && !preedit_.isEmpty()) {
        // What an input method is composing, underlined over the text.
        const QRect rect(XOf(row, caret_), y, fontMetrics().horizontalAdvance(preedit_),
                         RowHeight());
        painter.fillRect(rect, palette().brush(QPalette::Base));
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(QPoint(rect.x(), y + ascent_), preedit_);
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
      } else if (caret && row.start == caret_row) {
        painter.fillRect(XOf(row, caret_), y, caret_width, RowHeight(),
                         palette().color(QPalette::Text));
      }
      // Tested separately from the caret, since the drop mark and the caret can be in the same
      // row.
      if (dropping && row.start == drop_row) {
        painter.fillRect(XOf(row, drop_caret_), y, caret_width, RowHeight(),
                         palette().color(QPalette::Text));
      }
      y += RowHeight();
    }
  });
}

}  // namespace components
