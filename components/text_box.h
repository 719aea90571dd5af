// A multi-line text box over Windows-1252 bytes, built for texts of any size.
//
// The box edits a text_editing::TextDocument: bytes, lines separated by CR LF,
// every byte shown as its Windows-1252 character. Characters typed, pasted or
// dropped that have no Windows-1252 byte go in as "?", so what the box shows is
// always what its bytes say.
//
// A character is a byte and each byte has one advance width in the box's font
// (a table of 256, filled from QFontMetrics), so a line is wrapped by adding
// up widths, without text shaping. The rows are the layout's
// (text_editing/row_layout.h), which wraps only near the positions asked
// about, a long line in segments; the box holds the pixels: the top of the
// view is a byte offset, and scrolling and painting go from row to row from
// there. Nothing on a key press, a caret move or a paint takes time
// proportional to the whole text.
//
// The vertical scroll bar is always shown and follows the place of the view's
// top in the bytes; there is no horizontal scroll bar: lines wrap at the box's
// width. A tab reaches the next tab stop, where Qt's own text widgets have
// them; control characters show as blanks. Tab is not typed: it moves the
// focus on.
//
// Editing is what a plain text box offers: the caret and the selection by
// keyboard and mouse, typing, undo and redo in steps, the clipboard (and the
// X11 primary selection), dragging text, input methods and a context menu with
// Qt's own (translated) entries, which the Menu key and Shift+F10 open at the
// caret. Alt with a letter types nothing: it belongs
// to the menus. Every event handler catches what it throws and hands it to the
// program's error box; an edit that runs out of memory changes nothing.
//
// What the box is not: a rich-text editor. It has one font, one colour for
// text and one for the selection, from the palette.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QRawFont>
#include <QString>
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text_editing/line_wrap.h"
#include "text_editing/row_layout.h"
#include "text_editing/text_document.h"
#include "text_editing/text_range.h"

class QMenu;
class QMimeData;
class QPainter;

namespace components {

class TextBox : public QAbstractScrollArea {
 public:
  // Lines longer than this are wrapped in segments of this many bytes.
  static constexpr std::size_t kWrapSegment = text_editing::RowLayout::kWrapSegment;
  // The blank around the text, as in Qt's own text widgets.
  static constexpr int kMargin = 4;
  // Pixels between tab stops, as in Qt's own text widgets.
  static constexpr int kTabStopDistance = 80;

  explicit TextBox(QWidget* parent = nullptr);
  ~TextBox() override;

  // The whole text, CR LF between lines, as it lies: in at most two pieces
  // (an edit leaves a gap behind it). Moves nothing; valid until the next
  // change.
  text_editing::ByteSpan Bytes() const { return document_->All(); }
  // The same in one piece, for code that reads it as one: joining the pieces
  // moves the bytes after the last edit (megabytes, in a long text), which is
  // why this is not const. Valid until the next change.
  std::string_view Text();
  // Replaces the whole text, without a copy when it is in CR LF form; lone
  // CR and LF become CR LF. Not an edit: nothing to undo afterwards; the caret
  // goes to the start and the view to the top. On failure nothing changes.
  void SetText(std::string text);
  // Takes a document made elsewhere (on another thread, say) as the box's
  // text, as SetText does.
  void SetDocument(std::unique_ptr<text_editing::TextDocument> document);
  const text_editing::TextDocument& Document() const { return *document_; }
  // Where the text's rows start and end, at the viewport's width now (a box
  // that is not shown is resized without an event).
  const text_editing::RowLayout& Layout() const;

  // The selection: `anchor` where it started, `caret` where the caret is.
  // Positions are byte offsets, clamped to the text.
  std::size_t Caret() const { return caret_; }
  std::size_t Anchor() const { return anchor_; }
  text_editing::TextRange Selection() const { return {anchor_, caret_}; }
  void SetSelection(std::size_t anchor, std::size_t caret);

  // Edits, as the keys and the menu make them; each one undo step.
  void Undo();
  void Redo();
  void Cut();
  void Copy() const;
  void Paste();
  void DeleteSelection();
  void SelectAll();
  // Puts `text` in place of the selection, as a paste does.
  void Insert(QStringView text);
  // Replaces `range` with `text` (made Windows-1252, unmappable characters
  // "?") as an edit of `kind`; the caret goes after it.
  void Replace(text_editing::TextRange range, QStringView text,
               text_editing::EditKind kind = text_editing::EditKind::kOther);
  // The context menu, with Qt's own entries; the caller owns it.
  QMenu* CreateContextMenu();

  // A row on screen: the bytes from `start` to `end`. A line's break is not
  // part of any row; the blanks a row ends with are.
  struct Row {
    std::size_t start;
    std::size_t end;
  };
  // The rows that the box shows now, top to bottom, as painted.
  std::vector<Row> RowsOnScreen() const;
  // The row that holds `pos`.
  Row RowAt(std::size_t pos) const;
  // The width at which lines wrap, and each byte's width.
  int WrapWidth() const;
  const text_editing::AdvanceWidths& AdvanceWidths() const { return layout_.Widths(); }
  // Where the character at `pos` is drawn, in the viewport's coordinates (its
  // width 0 at a line's end); empty when it is not on screen.
  QRect CharacterRect(std::size_t pos) const;
  // The position nearest to `point` in the viewport.
  std::size_t PositionAt(QPoint point) const;
  // Scrolls so that `pos` is on screen.
  void EnsureVisible(std::size_t pos);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void changeEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  // The x of `pos` in `row`, in the viewport's coordinates.
  int XOf(const text_editing::RowPlace& row, std::size_t pos) const;

  // Scrolling.
  void ScrollRows(long rows);
  int RowHeight() const { return row_height_; }
  int RowsPerPage() const;
  // How many rows the viewport shows, the last one perhaps in part.
  std::size_t RowsShown() const;
  std::size_t LastPageTop() const;
  void UpdateScrollBar();
  void SyncScrollBar();
  void OnScrollAction(int action);

  // Editing.
  bool MoveKey(QKeyEvent* event);
  bool EditKey(QKeyEvent* event);
  void MoveCaret(std::size_t pos, bool extend);
  // Sets the selection and forgets the column that up and down keep; the
  // undo step being grown goes on.
  void Select(std::size_t anchor, std::size_t caret);
  // Replaces `range` with `bytes` as an edit of `kind`; the caret goes after
  // what went in.
  void ReplaceRange(text_editing::TextRange range, std::string_view bytes,
                    text_editing::EditKind kind);
  void ReplaceSelection(std::string_view bytes, text_editing::EditKind kind);
  void DeleteRange(text_editing::TextRange range, text_editing::EditKind kind);
  void InsertFromMimeData(const QMimeData* data, text_editing::EditKind kind);
  void OnChange(const text_editing::TextChange& change);
  // After an event: scroll to the caret, restart its blink, tell the input
  // method and the screen reader where it went.
  void CaretMoved(bool ensure_visible = true);
  void SetPrimarySelection() const;
  void StartDrag();
  void MeasureFont();
  void PaintRow(QPainter& painter, const text_editing::RowPlace& row, int y,
                text_editing::TextRange selection) const;

  std::unique_ptr<text_editing::TextDocument> document_;
  std::size_t anchor_ = 0;
  std::size_t caret_ = 0;
  long long wanted_x_ = -1;  // in its row, kept by up and down moves; -1: the caret's own
  std::size_t top_ = 0;      // where the top row on screen starts
  long wheel_rest_ = 0;      // a wheel's turn not yet worth a row
  // What the screen reader and the input method were last told.
  std::size_t told_anchor_ = 0;
  std::size_t told_caret_ = 0;

  // The mouse.
  enum class Press { kNone, kSelect, kWords, kMightDrag };
  Press press_ = Press::kNone;
  QPoint press_point_;
  text_editing::TextRange press_word_;  // the word a double-click selected
  QPoint mouse_point_;                  // last seen, for scrolling while selecting
  QBasicTimer auto_scroll_;
  bool drag_over_ = false;    // text dragged over the box: it scrolls at its edges
  QBasicTimer triple_click_;  // a press while it runs selects the line
  QPoint double_click_point_;
  std::size_t drop_caret_ = std::string::npos;

  QString preedit_;  // text an input method is composing, shown at the caret

  mutable text_editing::RowLayout layout_;  // its width follows the viewport's
  std::array<quint32, 256> glyphs_{};       // 0: drawn with Qt's font fallback
  std::array<bool, 256> blank_{};           // nothing to draw
  QRawFont raw_font_;
  int row_height_ = 1;
  int ascent_ = 0;

  bool caret_shown_ = false;  // in the blink's on phase
  QBasicTimer blink_;
};

}  // namespace components
