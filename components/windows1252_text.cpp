#include "components/windows1252_text.h"

#include "encoding/windows1252.h"
#include "memory/big_buffer.h"

namespace components {

QString DecodeWindows1252(std::string_view bytes) {
  QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* out = text.data();
  memory::AdviseHugePages(out, bytes.size() * sizeof(QChar));
  for (unsigned char b : bytes) *out++ = QChar(encoding::Windows1252ToUnicode(b));
  return text;
}

QString DecodePlainText(const text_editing::ByteSpan& bytes) {
  QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* const begin = text.data();
  QChar* out = begin;
  for (std::string_view piece : {bytes.head, bytes.tail}) {
    for (unsigned char b : piece) {
      if (b != '\r') *out++ = QChar(encoding::Windows1252ToUnicode(b));
    }
  }
  text.truncate(out - begin);
  return text;
}

std::string EncodeWindows1252(QStringView text) {
  const char16_t* in = text.utf16();
  const qsizetype n = text.size();
  // Line breaks grow by a byte (U+2029 -> CR LF): count them, then write
  // straight into a buffer of the final size.
  std::size_t breaks = 0;
  for (qsizetype i = 0; i < n; ++i)
    breaks += (in[i] == QChar::ParagraphSeparator) | (in[i] == QChar::LineSeparator);
  std::string bytes;
  memory::ReserveHuge(bytes, static_cast<std::size_t>(n) + breaks);
  bytes.resize(static_cast<std::size_t>(n) + breaks);
  char* out = bytes.data();
  for (qsizetype i = 0; i < n; ++i) {
    char32_t c = in[i];
    if (c < 0x80) {  // the common case
      *out++ = static_cast<char>(c);
      continue;
    }
    if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
      *out++ = '\r';
      *out++ = '\n';
      continue;
    }
    // A character outside the BMP is one character in two code units.
    if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(in[i + 1])) {
      c = QChar::surrogateToUcs4(in[i], in[i + 1]);
      ++i;
    }
    const int byte = encoding::UnicodeToWindows1252(c);
    *out++ = byte == encoding::kNoByte ? '?' : static_cast<char>(byte);
  }
  bytes.resize(static_cast<std::size_t>(out - bytes.data()));  // shorter by any surrogate pairs
  return bytes;
}

}  // namespace components
