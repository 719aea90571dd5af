// The delimiter set, defined once, and every table the scans use derived
// from it at compile time. Only words/, its tests, benchmarks and fuzzers
// include this.
//
// A delimiter ends a word: the blank or a separator (words::IsSeparator).
// kSeparatorBytes and the digits are the definition; the byte table, the
// SSE2 ranges and the AVX2 half-byte lookups below are all computed from
// it, and a test holds each scan's masks against the table over every byte.
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace words::internal {

// ---- The definition -------------------------------------------------------

// The separators other than the digits: LF, CR, ! " $ % ' ( ) * + , - . / : ;
// ? and 0x92 (the right single quotation mark of Windows-1252).
inline constexpr std::string_view kSeparatorBytes = "\n\r!\"$%'()*+,-./:;?\x92";

constexpr std::array<bool, 256> MakeSeparatorTable() {
  std::array<bool, 256> table{};
  for (unsigned char c : kSeparatorBytes) table[c] = true;
  for (unsigned char c = '0'; c <= '9'; ++c) table[c] = true;
  return table;
}
inline constexpr std::array<bool, 256> kSeparator = MakeSeparatorTable();

constexpr std::array<bool, 256> MakeDelimiterTable() {
  std::array<bool, 256> table = kSeparator;
  table[' '] = true;
  return table;
}
inline constexpr std::array<bool, 256> kDelimiter = MakeDelimiterTable();

// ---- SSE2: a range with holes, and single bytes -----------------------------

// SSE2 compares bytes for equality and, unsigned, for a minimum, so the
// scan tells a delimiter as a byte in [low, low + span] that is none of a
// few holes, or one of a few single bytes outside the range. The range is
// the one that leaves the fewest holes and single bytes to compare; the
// scan has room for kRangeHoles and kRangeSingles, and unused room repeats
// a byte already there.
inline constexpr std::size_t kRangeHoles = 2;
inline constexpr std::size_t kRangeSingles = 4;

struct DelimiterRange {
  unsigned char low = 0;
  unsigned char span = 0;  // the range's last byte is low + span
  std::array<unsigned char, kRangeHoles> holes{};
  std::array<unsigned char, kRangeSingles> singles{};
};

constexpr DelimiterRange MakeDelimiterRange() {
  // below[b]: how many delimiters lie below byte b.
  std::array<int, 257> below{};
  for (int b = 0; b < 256; ++b) below[b + 1] = below[b] + kDelimiter[b];
  const int total = below[256];
  int best_cost = 1 << 30;
  DelimiterRange best;
  for (int low = 0; low < 256; ++low) {
    if (!kDelimiter[low]) continue;
    for (int last = low; last < 256; ++last) {
      if (!kDelimiter[last]) continue;
      const int inside = below[last + 1] - below[low];
      const int holes = (last - low + 1) - inside;
      const int singles = total - inside;
      if (holes > static_cast<int>(kRangeHoles) || singles > static_cast<int>(kRangeSingles))
        continue;
      if (holes + singles >= best_cost) continue;
      best_cost = holes + singles;
      best.low = static_cast<unsigned char>(low);
      best.span = static_cast<unsigned char>(last - low);
    }
  }
  if (best_cost == 1 << 30) throw std::logic_error("no range fits the delimiters");
  std::size_t holes = 0, singles = 0;
  for (int b = 0; b < 256; ++b) {
    const bool in_range = b >= best.low && b <= best.low + best.span;
    if (in_range && !kDelimiter[b]) best.holes[holes++] = static_cast<unsigned char>(b);
    if (!in_range && kDelimiter[b]) best.singles[singles++] = static_cast<unsigned char>(b);
  }
  // Unused room repeats a hole (or, with none, a byte outside the range,
  // which a hole never removes from it) and a single byte.
  for (std::size_t k = holes; k < kRangeHoles; ++k)
    best.holes[k] = holes != 0 ? best.holes[0] : static_cast<unsigned char>(best.low - 1);
  for (std::size_t k = singles; k < kRangeSingles; ++k)
    best.singles[k] = singles != 0 ? best.singles[0] : best.low;
  return best;
}
inline constexpr DelimiterRange kDelimiterRange = MakeDelimiterRange();

// ---- AVX2: two half-byte lookups ------------------------------------------

// The AVX2 scan tells a byte's class from its two halves, each looked up in
// a table of sixteen: bit g of high[h] is set when h is the g-th high half
// that any delimiter has, and bit g of low[l] when the byte with that high
// half and low half l is a delimiter. A byte is a delimiter when the two
// lookups share a bit.
struct HalfClasses {
  alignas(16) std::array<unsigned char, 16> high{};
  alignas(16) std::array<unsigned char, 16> low{};
};
constexpr HalfClasses MakeHalfClasses() {
  HalfClasses classes;
  int groups = 0;
  for (int high = 0; high < 16; ++high) {
    unsigned char bit = 0;
    for (int low = 0; low < 16; ++low) {
      if (!kDelimiter[high * 16 + low]) continue;
      if (bit == 0) {
        if (groups == 8) throw std::logic_error("more than eight high halves");
        bit = static_cast<unsigned char>(1 << groups++);
      }
      classes.low[low] |= bit;
    }
    classes.high[high] = bit;
  }
  return classes;
}
inline constexpr HalfClasses kHalfClasses = MakeHalfClasses();

}  // namespace words::internal
