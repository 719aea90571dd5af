// The rows a wrapped text is shown in, without a window: where each row of a
// line starts, which row holds a position, the x of a position in its row and
// the position nearest an x, the rows before and after a row.
//
// The layout reads a TextDocument and wraps it with line_wrap.h at a width,
// in the units of its advance widths (pixels in the box). It wraps only near
// the positions it is asked about: a row is found from its line's start, and
// a line longer than the wrap segment (kWrapSegment bytes) is wrapped in
// segments of that size, each starting a new row, so that even a line of
// hundreds of megabytes is wrapped near a position in bounded time. Where the
// rows of a segment start is kept for the few segments last looked at, keyed
// to the document's revision, the width and the advance widths, so that
// moving about a long line wraps each segment once.
//
// Positions are byte offsets (text_range.h); one past the end, or between a
// CR and its LF, is first clamped as the document clamps it. A line's break
// belongs to no row; the blanks a row ends with do. An x is measured from the
// row's left edge.
//
// Not here: pixels of the widget's margins, the screen's height, scrolling,
// painting, the caret. The cache makes even the const functions unsafe to call
// from two threads at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "text_editing/line_wrap.h"
#include "text_editing/text_document.h"

namespace text_editing {

// A row: the bytes from `start` to `end`, in the line [line_start, line_end)
// and its wrap segment [segment, segment_end).
struct RowPlace {
  std::size_t line_start = 0, line_end = 0;
  std::size_t segment = 0, segment_end = 0;
  std::size_t start = 0, end = 0;
};

// A character as the layout places it: its row, its x and its advance (0 at
// the end of a row).
struct CharacterPlace {
  RowPlace row;
  std::size_t position = 0;  // clamped
  long long x = 0;
  int width = 0;
};

class RowLayout {
 public:
  // Lines longer than this are wrapped in segments of this many bytes.
  static constexpr std::size_t kWrapSegment = 256 * 1024;

  // Lays out `document`, which must outlive the layout or be replaced first.
  // Every byte 1 wide and a width of 1 until set; `wrap_segment` is
  // kWrapSegment but for tests.
  explicit RowLayout(const TextDocument& document, std::size_t wrap_segment = kWrapSegment);

  // Another document in place of the first (a load): the rows kept go.
  void SetDocument(const TextDocument& document);
  const TextDocument& Document() const { return *document_; }
  // The width to fill; under 1 counts as 1.
  void SetWidth(int width) { width_ = width < 1 ? 1 : width; }
  int Width() const { return width_; }
  // Each byte's advance, as the font gives it.
  void SetAdvanceWidths(const AdvanceWidths& widths);
  const AdvanceWidths& Widths() const { return widths_; }

  // The row that holds `position`. The end of a line that fills its last
  // wrap segment belongs to that segment's last row.
  RowPlace PlaceAt(std::size_t position) const;
  // The start of the row after (before) the row that starts at `row_start`;
  // false at the text's last (first) row.
  bool NextRow(std::size_t row_start, std::size_t* next) const;
  bool PreviousRow(std::size_t row_start, std::size_t* previous) const;
  // The start of the row `rows` rows after (before, when negative) the row of
  // `position`, or of the last (first) row when there are not so many.
  std::size_t RowsAway(std::size_t position, long rows) const;
  // Up to `count` rows, the first the one that holds `position`.
  std::vector<RowPlace> RowsFrom(std::size_t position, std::size_t count) const;

  // The x of `position` in `row`, measured from the row's left edge; a
  // position past the row's end is at its end.
  long long XOf(const RowPlace& row, std::size_t position) const;
  // The position in `row` nearest to `x`. Past the end of a wrapped row it
  // answers the row's last position, not the next row's start, so that a
  // caret put there stays on this row.
  std::size_t PositionInRow(const RowPlace& row, long long x) const;
  // `position` clamped, its row, x and advance in one look-up.
  CharacterPlace CharacterAt(std::size_t position) const;
  // The position nearest to `x` in the row `rows` rows after (before, when
  // negative) the row that starts at `row_start`: the text's end below its
  // last row, its start above its first. Where a click lands.
  std::size_t PositionAt(std::size_t row_start, long rows, long long x) const;
  // Where the caret goes at the end of the row of `position` (the End key):
  // at a line's end; in a row that wraps, before the blank the row broke at
  // or before its last character, since its end is where the next row
  // shows the caret.
  std::size_t EndOfRow(std::size_t position) const;

 private:
  // Where the rows of one wrap segment start, from its start.
  struct SegmentRows {
    std::size_t segment = static_cast<std::size_t>(-1);
    std::uint64_t revision = 0;
    int width = 0;
    int widths = 0;
    std::vector<std::uint32_t> starts;
  };
  const std::vector<std::uint32_t>& RowsOfSegment(std::size_t segment,
                                                  std::size_t segment_end) const;
  RowPlace PlaceOfClamped(std::size_t position) const;
  bool NextRow(const RowPlace& row, std::size_t* next) const;
  void Forget();

  const TextDocument* document_;
  std::size_t wrap_segment_;
  int width_ = 1;
  AdvanceWidths widths_;
  int widths_generation_ = 0;
  mutable std::array<SegmentRows, 4> segment_rows_;
  mutable std::size_t next_segment_rows_ = 0;
};

}  // namespace text_editing
