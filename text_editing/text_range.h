// Positions and ranges in a text.
//
// A position is a byte offset into the document's text: 0 is before the first
// byte, Size() after the last. A character is a byte (the text is
// Windows-1252), so a position is also a character boundary, with one
// exception the document keeps out: a position never falls between the CR and
// the LF of a line break.
//
// A TextRange is the bytes from `start` up to, not including, `end`. A
// selection keeps its anchor in `start` and its caret in `end`, so `start`
// may be the larger; Normalized() orders them. Nothing here knows the text:
// these are plain values.
#pragma once

#include <algorithm>
#include <cstddef>

namespace text_editing {

struct TextRange {
  std::size_t start = 0;
  std::size_t end = 0;

  static TextRange At(std::size_t position) { return {position, position}; }

  TextRange Normalized() const { return {std::min(start, end), std::max(start, end)}; }
  bool empty() const { return start == end; }
  // The number of bytes covered, whichever end comes first.
  std::size_t size() const { return start < end ? end - start : start - end; }
  // True when `position` lies inside the range or on one of its ends.
  bool Contains(std::size_t position) const {
    const TextRange n = Normalized();
    return n.start <= position && position <= n.end;
  }

  friend bool operator==(const TextRange&, const TextRange&) = default;
};

}  // namespace text_editing
