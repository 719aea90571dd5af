// A multi-line text box over Windows-1252 bytes, built for texts of any size.
//
// The box holds its text as bytes, lines separated by CR LF, and shows every
// byte as its Windows-1252 character. A character is a byte and each byte has
// one advance width in the box's font (a table of 256, filled from
// QFontMetrics), so a line is wrapped by adding up widths, without text
// shaping. Only the rows on screen are ever wrapped: the top of the view is a
// byte offset, and scrolling, painting and finding the row of a position start
// from the nearest line start. A line longer than kWrapSegment bytes is
// wrapped in segments of that size, each starting a new row, so that even a
// line of hundreds of megabytes is wrapped near a position in bounded time.
//
// The vertical scroll bar is always shown and follows the position of the
// view's top in the bytes; there is no horizontal scroll bar: lines wrap at the
// box's width. A tab has a fixed width (four blanks); control characters show
// as blanks.
//
// What the box is not: a rich-text editor. It has one font, one colour for
// text and one for the selection, from the palette.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QRawFont>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace components {

class TextBox : public QAbstractScrollArea {
 public:
  // Lines longer than this are wrapped in segments of this many bytes.
  static constexpr std::size_t kWrapSegment = 256 * 1024;
  // The blank around the text, as in Qt's own text widgets.
  static constexpr int kMargin = 4;

  explicit TextBox(QWidget* parent = nullptr);
  ~TextBox() override;

  // The whole text, CR LF between lines; valid until the next change.
  std::string_view Text() const;
  // Replaces the whole text; lone CR and LF become CR LF. Not an edit: the
  // caret goes to the start and the view to the top.
  void SetText(std::string text);

  // A row on screen: the bytes from `start` to `end` (a line's break and the
  // blanks a row ends with are not drawn, but belong to it).
  struct Row {
    std::size_t start;
    std::size_t end;
  };
  // The rows that the box shows now, top to bottom, as painted.
  std::vector<Row> RowsOnScreen() const;
  // The width of each byte's character in the box's font, in pixels.
  const std::array<int, 256>& AdvanceWidths() const { return widths_; }
  // The width at which lines wrap.
  int WrapWidth() const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void changeEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  // Lines and rows, by byte offset.
  std::size_t LineStartOf(std::size_t pos) const;
  std::size_t LineEndOf(std::size_t pos) const;
  // The end of the row that starts at `row_start`.
  std::size_t RowEnd(std::size_t row_start) const;
  // The start of the row that holds `pos`: a position where a row wraps
  // belongs to the row it starts.
  std::size_t RowStartAt(std::size_t pos) const;
  // The start of the next (previous) row; false at the last (first) row.
  bool NextRow(std::size_t row_start, std::size_t* next) const;
  bool PreviousRow(std::size_t row_start, std::size_t* previous) const;
  // Moves the view's top by `rows` rows, down when positive.
  void ScrollRows(long rows);
  int RowHeight() const { return row_height_; }
  int RowsPerPage() const;
  // The top row of the last full page.
  std::size_t LastPageTop() const;
  void UpdateScrollBar();
  void OnScrollAction(int action);
  void MeasureFont();
  void PaintRow(class QPainter& painter, Row row, int y) const;

  std::string text_;
  std::size_t caret_ = 0;
  std::size_t top_ = 0;  // where the top row on screen starts
  long wheel_rest_ = 0;  // a wheel's turn not yet worth a row

  std::array<int, 256> widths_{};
  std::array<quint32, 256> glyphs_{};  // 0: drawn with Qt's font fallback
  std::array<bool, 256> blank_{};      // nothing to draw
  QRawFont raw_font_;
  int row_height_ = 1;
  int ascent_ = 0;

  bool caret_shown_ = false;  // in the blink's on phase
  QBasicTimer blink_;
};

}  // namespace components
