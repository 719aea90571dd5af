/*
 * Decodes, cuts, searches and writes out list items straight from their packed bytes. Everything
 * rests on one byte giving one UTF-16 unit: byte counts serve as character counts, so a long item
 * is cut before it is decoded and an output buffer can be sized without decoding. The search folds
 * the typed prefix once and compares it with raw bytes through a 256-entry table shared by all
 * callers. The line writers do no bounds checks: a caller first asks the matching length function
 * about the same range and counts, then passes a buffer with that much room.
 */
#include "components/list_text.h"

#include <algorithm>
#include <array>
#include <vector>

#include "components/windows1252_text.h"
#include "encoding/windows1252.h"

namespace components {
namespace {

constexpr char16_t kTabMark = u'\u2192';      // →
constexpr char16_t kControlMark = u'\u25AF';  // ▯

// Each byte's character folded, as Qt folds it.
const std::array<char16_t, 256>& FoldedChars() {
  // Built on the first call and only read afterwards; the language makes the initialisation of a
  // function's static run once even when threads race to it.
  static const std::array<char16_t, 256> folded = [] {
    std::array<char16_t, 256> table;
    for (int b = 0; b < 256; ++b) {
      table[b] = QChar(encoding::Windows1252ToUnicode(static_cast<unsigned char>(b)))
                     .toCaseFolded()
                     .unicode();
    }
    return table;
  }();
  return folded;
}

}  // namespace

// Replaces one unit by one unit, so positions and length stay those of the decoded item;
// TooltipLines relies on this when it breaks lines after marking.
QString MarkControls(QString text) {
  for (QChar& c : text) {
    if (IsControlCharacter(c)) c = c == u'\t' ? kTabMark : kControlMark;
  }
  return text;
}

bool IsControlMark(QChar c) { return c == kTabMark || c == kControlMark; }

QString DecodePrefix(std::string_view item, std::size_t max_chars) {
  // A character a byte: the first characters are the first bytes.
  return DecodeWindows1252(item.substr(0, max_chars));
}

QString DecodeCut(std::string_view item, std::size_t max_chars) {
  QString text = DecodePrefix(item, max_chars);
  // Compares bytes with characters, which is exact here: "abcde" with a bound of 4 has 5 bytes and
  // gives "abcd…", while "abcd" gets no mark.
  if (item.size() > max_chars) text += kEllipsis;
  return text;
}

QString TooltipLines(std::string_view item, std::size_t line_chars, std::size_t max_lines) {
  // A line length of 0 would divide by zero in the reserve below and leave the loop's step at 0,
  // so it would never end.
  line_chars = std::max<std::size_t>(line_chars, 1);
  const std::size_t max_chars = line_chars * std::max<std::size_t>(max_lines, 1);
  const QString marked = MarkControls(DecodePrefix(item, max_chars));
  QString tip;
  // Room for the text, a line feed per full line and the ellipsis: 12 characters in lines of 4
  // reserve 12 + 3 + 1 = 16, of which a cut tip uses 15.
  tip.reserve(marked.size() + marked.size() / static_cast<qsizetype>(line_chars) + 1);
  for (qsizetype at = 0; at < marked.size(); at += static_cast<qsizetype>(line_chars)) {
    // The line feed goes before each line but the first, so a text that ends on a full line has no
    // empty line after it.
    if (at > 0) tip += u'\n';
    tip += QStringView(marked).mid(at, static_cast<qsizetype>(line_chars));
  }
  if (item.size() > max_chars) tip += kEllipsis;
  return tip;
}

char16_t FoldedCharOf(unsigned char byte) { return FoldedChars()[byte]; }

std::ptrdiff_t FindItemStartingWith(const containers::PackedStrings& items, QStringView prefix,
                                    std::size_t start) {
  const std::size_t n = items.size();
  // The empty prefix must leave here, since its first character is read below.
  if (prefix.isEmpty() || n == 0) return -1;
  // The prefix folded once; each item is folded a byte at a time through the
  // table, and most items are ruled out by their first byte alone.
  QString folded(prefix.size(), Qt::Uninitialized);
  // Folding unit by unit keeps the prefix's length, so it can be set against the item's byte
  // count.
  for (qsizetype i = 0; i < prefix.size(); ++i) folded[i] = prefix[i].toCaseFolded();
  const std::size_t length = static_cast<std::size_t>(folded.size());
  const std::array<char16_t, 256>& fold = FoldedChars();
  // Several bytes may pass: for a prefix starting with "c" both 0x43 and 0x63 do. If the code page
  // lacks the character, no byte passes and every item fails at once.
  std::array<bool, 256> first_ok{};
  for (int b = 0; b < 256; ++b) first_ok[b] = fold[b] == folded[0].unicode();
  const char16_t* want = reinterpret_cast<const char16_t*>(folded.utf16());
  auto starts_with = [&](std::string_view item) {
    // The size test comes first: the prefix has at least one character, so an item that passes it
    // has a first byte to read.
    if (item.size() < length || !first_ok[static_cast<unsigned char>(item[0])]) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if (fold[static_cast<unsigned char>(item[k])] != want[k]) return false;
    }
    return true;
  };
  // A caller may pass the row after the last one; the search then begins again at the top.
  if (start >= n) start = 0;
  // Tests each index at most once: with n = 10 and start = 8 the order is 8, 9, 0, 1 up to 7.
  auto first_from_start = [&](auto matches) -> std::ptrdiff_t {
    for (std::size_t i = start; i < n; ++i) {
      if (matches(i)) return static_cast<std::ptrdiff_t>(i);
    }
    for (std::size_t i = 0; i < start; ++i) {
      if (matches(i)) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
  };
  if (!items.SharesForms()) {
    return first_from_start([&](std::size_t i) { return starts_with(items[i]); });
  }
  // A word list holds each form once: the forms are tested, then the items'
  // form numbers read in order, which costs far less than fetching every
  // item's bytes from wherever its form lies.
  std::vector<unsigned char> form_matches(items.forms());
  bool any = false;
  for (std::size_t f = 0; f < items.forms(); ++f) {
    form_matches[f] = starts_with(items.Form(f));
    any = any || form_matches[f];
  }
  if (!any) return -1;
  return first_from_start([&](std::size_t i) { return form_matches[items.FormOf(i)] != 0; });
}

std::size_t LinesLength(const containers::PackedStrings& items, std::size_t first,
                        std::size_t last) {
  if (first >= last) return 0;
  // One character per byte and one line feed per item: two items of 4 and 0 bytes take 4 + 2 = 6.
  return items.ByteSize(first, last) + (last - first);
}

QChar* WriteLines(const containers::PackedStrings& items, std::size_t first, std::size_t last,
                  QChar* out) {
  char16_t* o = reinterpret_cast<char16_t*>(out);
  for (std::size_t i = first; i < last; ++i) {
    for (const char b : items[i])
      *o++ = encoding::Windows1252ToUnicode(static_cast<unsigned char>(b));
    *o++ = u'\n';
  }
  // The end is where a following range goes on, so a long text can be written piece by piece into
  // one buffer. No terminator is written.
  return reinterpret_cast<QChar*>(o);
}

QString CountText(std::uint32_t count) {
  if (count == 0) return {};
  return count == 1 ? QStringLiteral("1 volta") : QString::number(count) + QStringLiteral(" volte");
}

namespace {

// The decimal digits of `count`; none for 0.
std::size_t DigitsOf(std::uint32_t count) {
  std::size_t digits = 0;
  for (; count != 0; count /= 10) ++digits;
  return digits;
}

}  // namespace

std::size_t CountedLinesLength(const containers::PackedStrings& items, const std::uint32_t* counts,
                               std::size_t first, std::size_t last) {
  // The second term is the tabs, one per item; its test keeps the unsigned subtraction from
  // wrapping when the range is reversed.
  std::size_t length = LinesLength(items, first, last) + (last > first ? last - first : 0);
  for (std::size_t i = first; i < last; ++i) length += DigitsOf(counts[i]);
  return length;
}

QChar* WriteCountedLines(const containers::PackedStrings& items, const std::uint32_t* counts,
                         std::size_t first, std::size_t last, QChar* out) {
  char16_t* o = reinterpret_cast<char16_t*>(out);
  for (std::size_t i = first; i < last; ++i) {
    for (const char b : items[i])
      *o++ = encoding::Windows1252ToUnicode(static_cast<unsigned char>(b));
    *o++ = u'\t';
    const std::size_t digits = DigitsOf(counts[i]);
    std::uint32_t count = counts[i];
    // Digits come out lowest first, so they are placed from the right: 12 puts "2" in o[1], then
    // "1" in o[0]. A count of 0 has no digits and leaves the tab directly before the line feed.
    for (std::size_t d = digits; d > 0; --d, count /= 10)
      o[d - 1] = static_cast<char16_t>(u'0' + count % 10);
    o += digits;
    *o++ = u'\n';
  }
  return reinterpret_cast<QChar*>(o);
}

}  // namespace components
