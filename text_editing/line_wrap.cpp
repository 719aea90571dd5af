#include "text_editing/line_wrap.h"

#include <string_view>

namespace text_editing {
namespace {

// Where the blanks starting at `at` end, or the row's end when they go on for
// more than kMaxHangingBlanks.
template <class Bytes>
std::size_t PastHangingBlanks(const Bytes& line, std::size_t at) {
  const std::size_t n = line.size();
  const std::size_t limit = n - at > kMaxHangingBlanks ? at + kMaxHangingBlanks : n;
  while (at < limit && IsBlank(static_cast<unsigned char>(line[at]))) ++at;
  return at;
}

// The rules of line_wrap.h over bytes in one piece (a string_view, the fast
// and usual case) or in two (a ByteSpan, for a row across the gap).
template <class Bytes>
std::size_t NextRowStartIn(const Bytes& line, std::size_t from, const AdvanceWidths& widths,
                           int width) {
  const std::size_t n = line.size();
  if (from >= n) return n;
  long long x = 0;
  std::size_t word_start = from;  // the last place after blanks, where a row may break
  bool after_blank = false;
  for (std::size_t i = from; i < n; ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    const bool blank = IsBlank(c);
    if (after_blank && !blank) word_start = i;
    after_blank = blank;
    x += widths.At(c, x);
    if (x <= width) continue;
    // line[i] does not fit.
    if (blank) return PastHangingBlanks(line, i);
    if (word_start > from) return word_start;
    // A word wider than the row: break it at the width, but keep at least
    // one character on the row.
    const std::size_t cut = i > from ? i : i + 1;
    return cut < n && IsBlank(static_cast<unsigned char>(line[cut])) ? PastHangingBlanks(line, cut)
                                                                     : cut;
  }
  return n;
}

}  // namespace

bool IsBlank(unsigned char byte) { return byte == ' ' || byte == '\t'; }

std::size_t NextRowStart(const ByteSpan& line, std::size_t from, const AdvanceWidths& widths,
                         int width) {
  if (line.tail.empty()) return NextRowStartIn(line.head, from, widths, width);
  if (from >= line.head.size()) {
    const std::size_t head = line.head.size();
    return head + NextRowStartIn(line.tail, from - head, widths, width);
  }
  return NextRowStartIn(line, from, widths, width);
}

long long RunWidth(const ByteSpan& line, std::size_t from, std::size_t to,
                   const AdvanceWidths& widths) {
  long long x = 0;
  for (std::size_t i = from; i < to; ++i) x += widths.At(line[i], x);
  return x;
}

std::size_t PositionAtX(const ByteSpan& line, std::size_t from, std::size_t to, long long x,
                        const AdvanceWidths& widths) {
  long long left = 0;
  for (std::size_t i = from; i < to; ++i) {
    const int w = widths.At(line[i], left);
    // Nearer to the character's left edge than to its right one: x - left <
    // w / 2, in integers and for any x (doubling x would overflow).
    if (x < left || x - left < (static_cast<long long>(w) + 1) / 2) return i;
    left += w;
  }
  return to;
}

}  // namespace text_editing
