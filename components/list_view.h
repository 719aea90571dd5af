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
// wider than the row, its text then in a tooltip. What the list gives away
// (copying, dragging) is the item's exact text, and screen readers are told
// it too.
//
// A word may be megabytes long (a hex dump has no blanks). A row, its tooltip
// and what screen readers are told decode only a bounded start of it, so
// they cost the same for any length: a row as many characters as it has
// pixels, a tooltip kTooltipLines lines of kTooltipLineChars characters, a
// screen reader kMaxNameChars characters; each shows "…" where it cuts.
//
// Keys: the arrows, Home, End, PgUp and PgDn move the current row; typing
// finds the next item that starts with what was typed, folding case as Qt
// does; Ctrl+C copies the current item; Enter asks for the current item to be
// shown in the text, as a double-click on an item does. The context menu (the
// mouse, the Menu key, Shift+F10) offers the same, and copies the current
// item or all of them.
//
// Counts: a list can keep a count beside each item (how many times the
// word occurred, four bytes an item). A counted list says an item's count in
// its tooltip and to screen readers, and copies all items with their counts.
//
// Every event handler hands what it throws to the program's error box.
//
// Not here: sorting, several selected rows, editing, horizontal scrolling,
// the search in the text (the form's, through on_show_in_text).
#pragma once

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QPoint>
#include <QString>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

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

  // What a tooltip shows of an item too long for its row: lines of so many
  // characters, at most so many lines.
  static constexpr std::size_t kTooltipLineChars = 100;
  static constexpr std::size_t kTooltipLines = 4;
  // What a screen reader is told of an item at most: as much as the text box
  // tells it of a change.
  static constexpr std::size_t kMaxNameChars = 1000;

  // `max_rows` is kMaxRows but for tests of a full list.
  explicit ListView(QWidget* parent, std::size_t max_rows = kMaxRows);

  const containers::PackedStrings& Items() const { return items_; }
  // Appends the items, or, when the list has no room for them, throws before
  // anything changes. Items appended without counts have the count 0, which
  // stands for none.
  void Append(containers::PackedStrings&& more);
  // The same with a count for each item (`counts` as long as `more`).
  void Append(containers::PackedStrings&& more, std::vector<std::uint32_t>&& counts);
  // The count of the item at `row`; 0 when it has none.
  std::uint32_t Count(int row) const;
  // The memory the counts hold.
  std::size_t CountBytes() const { return counts_.capacity() * sizeof(std::uint32_t); }
  // Whether the list shows and copies counts: its tooltips, screen readers
  // and the menu's "Copia con le frequenze".
  void SetCounted(bool counted);
  bool Counted() const { return counted_; }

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
  // What a screen reader is told an item is: its exact text, or for a longer
  // item its first kMaxNameChars characters and "…".
  QString AccessibleName(int row) const;
  // What a counted list says of an item's count ("12 volte"); empty in a
  // list without counts.
  QString CountText(int row) const;
  // The tooltip over a row: the item's text (TooltipLines) when its row cuts
  // it, then its count; empty when there is nothing to add to what the row
  // shows.
  QString ToolTipText(int row) const;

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
  // The same, each item followed by a tab and its count.
  void CopyAllWithCounts() const;

  // Called for "Mostra nel testo" on the current item (the menu, Enter, a
  // double-click); the focus stays in the list.
  std::function<void()> on_show_in_text;
  void ShowInText();

  QMenu* ContextMenu() const { return menu_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 private:
  // The handlers' work, which their overrides run under ReportFailures.
  void Paint();
  void KeyPress(QKeyEvent* event);
  void MeasureRows();
  void UpdateGeometry();
  void ShowMenu(QPoint global_pos);
  // Where a menu asked for from the keyboard opens: under the current row.
  QPoint MenuPlaceForKeyboard() const;
  void NotifyCurrent();
  int TextWidth() const;
  // Whether the row of an item shows less than the whole item.
  bool RowCuts(int row) const;
  void CopyLines(bool with_counts) const;

  containers::PackedStrings items_;
  // Empty while no item has a count; otherwise one per item.
  std::vector<std::uint32_t> counts_;
  bool counted_ = false;
  std::size_t max_rows_;
  int row_height_ = 13;
  int baseline_ = 10;  // from the top of a row
  int current_ = -1;
  QString search_;
  QElapsedTimer search_clock_;
  QPoint press_pos_;
  int press_row_ = -1;
  QMenu* menu_;  // owned by this view
  QAction* show_in_text_;
  QAction* copy_;
  QAction* copy_all_;
  QAction* copy_with_counts_;
};

}  // namespace components
