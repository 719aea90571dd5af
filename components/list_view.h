// ListView: the widget of a list box. It holds the items as packed
// Windows-1252 bytes and shows them one row each.
//
// It scrolls by rows (the scroll bar's value is the top row), paints only the
// rows on screen and decodes only those, so a list of millions of items costs
// its bytes and nothing per row, and every row up to kMaxRows can be shown.
// One row at a time is current, and it is the selected one.
//
// What a row shows: the item's text with each control character (a tab,
// above all) drawn as a mark of its own, cut with "…" at its end when it is
// wider than the row, its whole text then in a tooltip. What the list gives
// away (copying, dragging, screen readers) is the item's exact text.
//
// Keys: the arrows, Home, End, PgUp and PgDn move the current row; typing
// finds the next item that starts with what was typed, folding case as Qt
// does; Ctrl+C copies the current item. The context menu (the mouse, the
// Menu key, Shift+F10) copies the current item or all of them.
//
// Not here: sorting, several selected rows, editing, horizontal scrolling.
#pragma once

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QPoint>
#include <QString>
#include <climits>
#include <cstddef>
#include <string_view>

#include "containers/packed_strings.h"

class QAction;
class QMenu;

namespace components {

class ListView : public QAbstractScrollArea {
 public:
  // The most rows a list takes: a row is an int to the scroll bar and to
  // screen readers.
  static constexpr std::size_t kMaxRows = INT_MAX;
  // Throws std::length_error "List index out of bounds" when `more` rows
  // after `have` would pass `max_rows`.
  static void CheckRoom(std::size_t have, std::size_t more, std::size_t max_rows);

  // `max_rows` is kMaxRows but for tests of a full list.
  explicit ListView(QWidget* parent, std::size_t max_rows = kMaxRows);

  const containers::PackedStrings& Items() const { return items_; }
  // Appends the items, or, when the list has no room for them, throws before
  // anything changes.
  void Append(containers::PackedStrings&& more);

  int RowCount() const { return static_cast<int>(items_.size()); }
  // Rows are 13 pixels high, or more when the font's tallest letters need it.
  int RowHeight() const { return row_height_; }
  int TopRow() const;
  // Rows that fit whole in the viewport; at least one.
  int VisibleRows() const;
  // The row under a point of the viewport, or -1.
  int RowAt(QPoint viewport_pos) const;
  // A row's place in the viewport, whether on screen or not.
  QRect RowRect(int row) const;

  // The current row, -1 when there is none.
  int CurrentRow() const { return current_; }
  // Makes `row` current and scrolls it into view; -1 clears it.
  void SetCurrentRow(int row);
  void ScrollToBottom();

  // An item's exact text, and the text its row shows within `width` pixels.
  QString ItemText(int row) const;
  QString ShownText(int row, int width) const;

  // Type-to-find: `text` was typed. Within the keyboard input interval the
  // typing adds up to one search; otherwise, or after an empty text, a new
  // search starts at the row after the current one. Typing the same letter
  // again goes to the next item that starts with it.
  void KeyboardSearch(const QString& text);

  void CopyCurrent() const;
  // Every item, in list order, each followed by a line break; in pieces with
  // a progress dialog when the list is long. Cancelled, the clipboard keeps
  // what it had.
  void CopyAll() const;

  QMenu* ContextMenu() const { return menu_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 private:
  void MeasureRows();
  void UpdateGeometry();
  void ShowMenu(QPoint global_pos);
  // Where a menu asked for from the keyboard opens: under the current row.
  QPoint MenuPlaceForKeyboard() const;
  void NotifyCurrent();
  int TextWidth() const;

  containers::PackedStrings items_;
  std::size_t max_rows_;
  int row_height_ = 13;
  int baseline_ = 10;  // from the top of a row
  int current_ = -1;
  QString search_;
  QElapsedTimer search_clock_;
  QPoint press_pos_;
  int press_row_ = -1;
  QMenu* menu_;  // owned by this view
  QAction* copy_;
  QAction* copy_all_;
};

}  // namespace components
