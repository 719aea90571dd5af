#include "encoding/windows1252.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "pacing/rest.h"

namespace encoding {
namespace {

// 0x80 to 0x9F, where Windows-1252 differs from Latin-1.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

constexpr std::array<char16_t, 256> MakeDecodeTable() {
  std::array<char16_t, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = static_cast<char16_t>(b);
  for (int i = 0; i < 32; ++i) table[0x80 + i] = kHigh[i];
  return table;
}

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
constexpr std::array<short, 256> kEncodeLatin = MakeLatinEncodeTable();

// Length of the well-formed UTF-8 sequence at p[0..n), 0 if there is none;
// the code point in `cp`.
std::size_t DecodeUtf8(const unsigned char* p, std::size_t n, char32_t& cp) {
  const unsigned char b = p[0];
  if (b < 0x80) {
    cp = b;
    return 1;
  }
  std::size_t len;
  char32_t min;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2, cp = b & 0x1F, min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3, cp = b & 0x0F, min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4, cp = b & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (n < len) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Eight bytes as a word, the first in its lowest bits on the little-endian
// machines this runs on: the first byte with its high bit set is then the
// lowest bit of the word masked by kHighBits.
std::uint64_t Load8(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

}  // namespace

const std::array<char16_t, 256> kWindows1252Characters = MakeDecodeTable();

int UnicodeToWindows1252(char32_t code_point) {
  if (code_point < 0x100) return kEncodeLatin[code_point];
  const auto* it = std::find(kHigh.begin(), kHigh.end(), code_point);
  return it == kHigh.end() ? kNoByte : static_cast<int>(0x80 + (it - kHigh.begin()));
}

bool LooksLikeUtf8(std::string_view bytes) { return FormOfUtf8(bytes) == Utf8Form::kNonAscii; }

Utf8Form FormOfUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  bool non_ascii = false;
  // A step at a time, resting between: a file of a gigabyte keeps a core
  // busy for a second.
  for (std::size_t i = 0; i < n; pacing::RestIfDue()) {
    for (const std::size_t stop = std::min(n, i + pacing::kStepBytes); i < stop;) {
      // Most of any text is ASCII: eight bytes at a time, up to the first
      // with its high bit set.
      if (i + 8 <= n) {
        const std::uint64_t high = Load8(p + i) & kHighBits;
        if (high == 0) {
          i += 8;
          continue;
        }
        i += static_cast<std::size_t>(std::countr_zero(high)) / 8;
      } else if (p[i] < 0x80) {
        ++i;
        continue;
      }
      char32_t cp;
      const std::size_t len = DecodeUtf8(p + i, n - i, cp);
      if (len == 0) return Utf8Form::kMalformed;
      non_ascii = true;
      i += len;
    }
  }
  return non_ascii ? Utf8Form::kNonAscii : Utf8Form::kAscii;
}

std::string Utf8ToWindows1252(std::string utf8) {
  utf8.resize(Utf8ToWindows1252InPlace(utf8.data(), utf8.size(), /*at_start=*/true));
  return utf8;
}

std::size_t Utf8ToWindows1252InPlace(char* data, std::size_t size, bool at_start) {
  // No character's byte takes more room than its UTF-8, so the bytes are
  // written over the ones already read.
  const std::size_t skip =
      at_start && std::string_view(data, size).starts_with("\xEF\xBB\xBF") ? 3 : 0;
  auto* p = reinterpret_cast<unsigned char*>(data);
  const std::size_t n = size;
  std::size_t out = 0;
  for (std::size_t i = skip; i < n; pacing::RestIfDue()) {
    for (const std::size_t stop = std::min(n, i + pacing::kStepBytes); i < stop;) {
      // Runs of ASCII move eight bytes at a time, then up to the first byte
      // with its high bit set.
      if (i + 8 <= n) {
        const std::uint64_t eight = Load8(p + i);
        const std::uint64_t high = eight & kHighBits;
        if (high == 0) {
          std::memcpy(p + out, &eight, 8);  // out <= i: over bytes read
          out += 8;
          i += 8;
          continue;
        }
        const auto ascii = static_cast<std::size_t>(std::countr_zero(high)) / 8;
        std::memmove(p + out, p + i, ascii);
        out += ascii;
        i += ascii;
      }
      char32_t cp;
      std::size_t len = DecodeUtf8(p + i, n - i, cp);
      if (len == 0) {  // not expected for checked input; never loop forever
        cp = U'?';
        len = 1;
      }
      const int byte = UnicodeToWindows1252(cp);
      p[out++] = byte == kNoByte ? '?' : static_cast<unsigned char>(byte);
      i += len;
    }
  }
  return out;
}

}  // namespace encoding
