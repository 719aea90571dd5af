// Breaking a line into rows that fit a width.
//
// A character is a byte and the box's font gives every byte one advance
// width, so the width of a run is a sum over a table of 256 entries: breaking
// is a linear scan, without text shaping. Widths are in any unit (pixels, or
// 1/64 pixel for fonts with fractional advances), the same for the table and
// for the width to fill; every entry is at least 1. The one byte whose width
// depends on where it stands is the tab, when tab stops are set: it reaches
// the next stop, counted from the row's left edge as in Qt's text widgets.
// So every run measured here starts a row.
//
// The rules, as a text box wraps prose:
//  - a row breaks after a run of blanks (space and tab), before the word that
//    does not fit;
//  - a word wider than the row breaks inside, at the width;
//  - every row holds at least one character, however narrow the width;
//  - blanks at the end of a row hang past the width instead of starting the
//    next row (at most kMaxHangingBlanks of them; a longer run goes on to
//    further rows).
// NextRowStart scans only the row it breaks, so the rows on screen can be
// found without wrapping a whole line of megabytes.
#pragma once

#include <array>
#include <cstddef>

#include "text_editing/byte_span.h"

namespace text_editing {

inline constexpr std::size_t kMaxHangingBlanks = 1024;

class AdvanceWidths {
 public:
  // Every byte `width` wide.
  explicit AdvanceWidths(int width = 1) {
    widths_.fill(width < 1 ? 1 : width);
    tab_width_ = widths_['\t'];
  }
  // Sets the width of `byte`'s character; widths under 1 count as 1.
  void Set(unsigned char byte, int width) {
    width = width < 1 ? 1 : width;
    if (byte == '\t') {
      tab_width_ = width;
      SetTabStops(tab_stops_);
    } else {
      widths_[byte] = width;
    }
  }
  // Tab stops every `distance` from the row's left edge; 0, the default,
  // gives a tab its width in the table.
  void SetTabStops(int distance) {
    tab_stops_ = distance < 0 ? 0 : distance;
    widths_['\t'] = tab_stops_ > 0 ? 0 : tab_width_;
  }
  // The advance of `byte` drawn at `x` from the row's left edge (x >= 0).
  int At(unsigned char byte, long long x) const {
    // A tab at tab stops is the one entry of 0: one test of the width just
    // read keeps the wrapping loop as fast as without tab stops.
    const int width = widths_[byte];
    return width != 0 ? width : tab_stops_ - static_cast<int>(x % tab_stops_);
  }

 private:
  std::array<int, 256> widths_;
  int tab_width_;  // a tab's width without tab stops
  int tab_stops_ = 0;
};

bool IsBlank(unsigned char byte);

// `line` is one line's bytes without its line break; `from` the start of a
// row in it (0 for the first). Answers where the next row starts, or
// line.size() when the row reaches the end of the line.
std::size_t NextRowStart(const ByteSpan& line, std::size_t from, const AdvanceWidths& widths,
                         int width);

// The width of line[from, to), where `from` starts a row.
long long RunWidth(const ByteSpan& line, std::size_t from, std::size_t to,
                   const AdvanceWidths& widths);

// The position in the row line[from, to) nearest to `x` measured from the
// row's left edge: for a click or a caret moved up or down. A position past
// the row's last character answers `to` (the caret stays on the row when it
// is the line's last; otherwise the widget decides).
std::size_t PositionAtX(const ByteSpan& line, std::size_t from, std::size_t to, long long x,
                        const AdvanceWidths& widths);

}  // namespace text_editing
