/*
 * Finds words in Windows-1252 text: the range around a position, and the stops before and after
 * it. Bytes are classed by a table built at compile time. The searches do not run on across a line
 * break, and kMaxWordScan bounds how far they scan.
 */
#include "text_editing/word_boundaries.h"

#include <algorithm>
#include <array>

#include "text_editing/line_breaks.h"

namespace text_editing {
namespace {

constexpr std::array<bool, 256> MakeWordBytes() {
  std::array<bool, 256> word{};
  for (int b = '0'; b <= '9'; ++b) word[b] = true;
  for (int b = 'A'; b <= 'Z'; ++b) word[b] = true;
  for (int b = 'a'; b <= 'z'; ++b) word[b] = true;
  // ƒ Š Œ Ž š œ ž Ÿ ª µ º
  for (int b : {0x83, 0x8A, 0x8C, 0x8E, 0x9A, 0x9C, 0x9E, 0x9F, 0xAA, 0xB5, 0xBA}) word[b] = true;
  for (int b = 0xC0; b <= 0xFF; ++b) word[b] = b != 0xD7 && b != 0xF7;  // but × and ÷
  return word;
}
constexpr std::array<bool, 256> kWordBytes = MakeWordBytes();

enum class Kind { kWord, kBlank, kBreak, kOther };

Kind KindOf(unsigned char b) {
  if (kWordBytes[b]) return Kind::kWord;
  if (b == ' ' || b == '\t') return Kind::kBlank;
  if (b == '\r' || b == '\n') return Kind::kBreak;
  return Kind::kOther;
}

bool IsBreak(unsigned char b) { return b == '\r' || b == '\n'; }

}  // namespace

bool IsWordByte(unsigned char byte) { return kWordBytes[byte]; }

TextRange WordAt(const ByteSpan& text, std::size_t offset) {
  std::size_t at = ClampPosition(text, offset);
  if (at == text.size() || IsBreak(text[at])) {
    // Just past a word, the word before counts: in "ab\r\ncd" offset 2 gives {0, 2}. With a break
    // or the start of the text before it too, the range is empty.
    if (at == 0 || IsBreak(text[at - 1])) return TextRange::At(at);
    --at;
  }
  const Kind kind = KindOf(text[at]);
  if (kind == Kind::kOther) return {at, at + 1};
  std::size_t start = at;
  const std::size_t low = at > kMaxWordScan ? at - kMaxWordScan : 0;
  while (start > low && KindOf(text[start - 1]) == kind) --start;
  std::size_t end = at + 1;
  const std::size_t high = std::min(text.size(), at + kMaxWordScan);
  while (end < high && KindOf(text[end]) == kind) ++end;
  return {start, end};
}

std::size_t NextWordStart(const ByteSpan& text, std::size_t offset) {
  const std::size_t n = text.size();
  std::size_t i = ClampPosition(text, offset);
  if (i == n) return n;
  if (text[i] == '\r') return i + 1 < n && text[i + 1] == '\n' ? i + 2 : i + 1;
  if (text[i] == '\n') return i + 1;
  // From 0 in "ciao, mondo" the first loop stops at 4 and the second at 6. A run longer than the
  // limit leaves the position inside it.
  const std::size_t high = std::min(n, i + kMaxWordScan);
  while (i < high && IsWordByte(text[i])) ++i;
  while (i < high && !IsWordByte(text[i]) && !IsBreak(text[i])) ++i;
  return i;
}

std::size_t PreviousWordStart(const ByteSpan& text, std::size_t offset) {
  std::size_t i = ClampPosition(text, offset);
  if (i == 0) return 0;
  if (text[i - 1] == '\n') return i >= 2 && text[i - 2] == '\r' ? i - 2 : i - 1;
  if (text[i - 1] == '\r') return i - 1;
  // The loops go the other way round from NextWordStart(): from 6 in "ciao, mondo" the blank and
  // the comma go first, down to 4, then the word, down to 0.
  const std::size_t low = i > kMaxWordScan ? i - kMaxWordScan : 0;
  while (i > low && !IsWordByte(text[i - 1]) && !IsBreak(text[i - 1])) --i;
  while (i > low && IsWordByte(text[i - 1])) --i;
  return i;
}

}  // namespace text_editing
