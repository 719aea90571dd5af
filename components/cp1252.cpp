/*
 * Converts between Windows-1252 bytes and Qt's UTF-16 text; decoding gives one unit per byte,
 * while encoding widens line separators to CR LF and puts "?" for a character that has no byte.
 */
#include "components/cp1252.h"

#include "encoding/windows1252.h"

namespace components {

QString DecodeCp1252(std::string_view bytes) {
  // Left unfilled because the loop writes each unit exactly once.
  QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* out = text.data();
  for (unsigned char b : bytes) *out++ = QChar(encoding::Cp1252ToUnicode(b));
  return text;
}

std::string EncodeCp1252(QStringView text) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    char32_t c = text[i].unicode();
    if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
      bytes += "\r\n";
      continue;
    }
    // A character outside the BMP is one character in two code units.
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
      // Skips the low half, so that a pair yields one byte, not two.
      ++i;
    }
    const int byte = encoding::UnicodeToCp1252(c);
    bytes.push_back(byte == encoding::kNoByte ? '?' : static_cast<char>(byte));
  }
  return bytes;
}

}  // namespace components
