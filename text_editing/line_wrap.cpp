#include "text_editing/line_wrap.h"

namespace text_editing {
namespace {

// Where the blanks starting at `at` end, or the row's end when they go on for
// more than kMaxHangingBlanks.
std::size_t PastHangingBlanks(const ByteSpan& line, std::size_t at) {
  const std::size_t n = line.size();
  const std::size_t limit = n - at > kMaxHangingBlanks ? at + kMaxHangingBlanks : n;
  while (at < limit && IsBlank(line[at])) ++at;
  return at;
}

}  // namespace

bool IsBlank(unsigned char byte) { return byte == ' ' || byte == '\t'; }

std::size_t NextRowStart(const ByteSpan& line, std::size_t from, const AdvanceWidths& widths,
                         int width) {
  const std::size_t n = line.size();
  if (from >= n) return n;
  long long x = 0;
  std::size_t word_start = from;  // the last place after blanks, where a row may break
  for (std::size_t i = from; i < n; ++i) {
    const unsigned char c = line[i];
    if (i > from && !IsBlank(c) && IsBlank(line[i - 1])) word_start = i;
    x += widths[c];
    if (x <= width) continue;
    // line[i] does not fit.
    if (IsBlank(c)) return PastHangingBlanks(line, i);
    if (word_start > from) return word_start;
    // A word wider than the row: break it at the width, but keep at least
    // one character on the row.
    const std::size_t cut = i > from ? i : i + 1;
    return cut < n && IsBlank(line[cut]) ? PastHangingBlanks(line, cut) : cut;
  }
  return n;
}

long long RunWidth(const ByteSpan& line, std::size_t from, std::size_t to,
                   const AdvanceWidths& widths) {
  long long x = 0;
  for (std::size_t i = from; i < to; ++i) x += widths[line[i]];
  return x;
}

std::size_t PositionAtX(const ByteSpan& line, std::size_t from, std::size_t to, long long x,
                        const AdvanceWidths& widths) {
  long long left = 0;
  for (std::size_t i = from; i < to; ++i) {
    const int w = widths[line[i]];
    // Nearer to the character's left edge than to its right one.
    if (2 * x < 2 * left + w) return i;
    left += w;
  }
  return to;
}

}  // namespace text_editing
