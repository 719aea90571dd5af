#include "components/cp1252.h"

#include <algorithm>
#include <array>

namespace components {
namespace {

// 0x80 to 0x9F, where Windows-1252 differs from Latin-1.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

constexpr std::array<char16_t, 256> MakeDecodeTable() {
  std::array<char16_t, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = static_cast<char16_t>(b);
  for (int i = 0; i < 32; ++i) table[0x80 + i] = kHighControls[i];
  return table;
}
constexpr std::array<char16_t, 256> kDecode = MakeDecodeTable();

// Characters U+0000 to U+00FF; those without a byte map to 0 and are sorted
// out by EncodeCp1252Char (NUL itself is U+0000 -> 0x00).
constexpr std::array<unsigned char, 256> MakeLatinEncodeTable() {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = static_cast<unsigned char>(c);
  for (int c = 0x80; c < 0xA0; ++c) table[c] = 0;
  for (int i = 0; i < 32; ++i) {
    if (kHighControls[i] < 0x100) table[kHighControls[i]] = static_cast<unsigned char>(0x80 + i);
  }
  return table;
}
constexpr std::array<unsigned char, 256> kEncodeLatin = MakeLatinEncodeTable();

char EncodeChar(char16_t c) {
  if (c < 0x100) {
    const unsigned char b = kEncodeLatin[c];
    return (b != 0 || c == 0) ? static_cast<char>(b) : '?';
  }
  const auto* it = std::find(kHighControls.begin(), kHighControls.end(), c);
  if (it == kHighControls.end()) return '?';
  return static_cast<char>(0x80 + (it - kHighControls.begin()));
}

}  // namespace

QString DecodeCp1252(std::string_view bytes) {
  QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* out = text.data();
  for (unsigned char b : bytes) *out++ = QChar(kDecode[b]);
  return text;
}

std::string EncodeCp1252(QStringView text) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
      bytes += "\r\n";
      continue;
    }
    // A character outside the BMP is one character in two code units.
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
      ++i;
    }
    bytes.push_back(EncodeChar(c));
  }
  return bytes;
}

}  // namespace components
