// Windows-1252, the single-byte code page all of the program's text is in.
//
// The two character functions work one character at a time and allocate
// nothing. The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the C1 control characters of the same value, so every
// byte has a character and every byte survives a round trip. Code points with no byte answer
// kNoByte; callers write "?" for them, as a system conversion to a single-byte
// code page does.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

namespace encoding {

// Each byte's character. Inline, for the loops that decode whole lists.
extern const std::array<char16_t, 256> kWindows1252Characters;
inline char16_t Windows1252ToUnicode(unsigned char byte) { return kWindows1252Characters[byte]; }

inline constexpr int kNoByte = -1;
// The byte for a Unicode code point, or kNoByte.
int UnicodeToWindows1252(char32_t code_point);

namespace internal {

// 0x80 to 0x9F, where Windows-1252 differs from Latin-1.
inline constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// Code points U+0000 to U+00FF and their bytes; kNoByte for the C1 controls
// that Windows-1252 gave to other characters.
constexpr std::array<short, 256> MakeLatinEncodeTable() {
  std::array<short, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = static_cast<short>(c);
  for (int c = 0x80; c < 0xA0; ++c) table[c] = kNoByte;
  for (int i = 0; i < 32; ++i) {
    if (kHigh[i] < 0x100) table[kHigh[i]] = static_cast<short>(0x80 + i);
  }
  return table;
}
inline constexpr std::array<short, 256> kEncodeLatin = MakeLatinEncodeTable();

// UnicodeToWindows1252, inline for the conversions (encoding/utf8.cpp).
inline int EncodeCodePoint(char32_t cp) {
  if (cp < 0x100) return kEncodeLatin[cp];
  const auto* it = std::find(kHigh.begin(), kHigh.end(), cp);
  return it == kHigh.end() ? kNoByte : static_cast<int>(0x80 + (it - kHigh.begin()));
}

}  // namespace internal
}  // namespace encoding

// The UTF-8 check and conversion used to be declared here; they live in
// encoding/utf8.h now, which files that included this for them still get.
#include "encoding/utf8.h"
