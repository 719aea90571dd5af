// Windows-1252 <-> Unicode, for the text the widgets show.
//
// The program keeps every text as Windows-1252 bytes; Qt's widgets hold
// Unicode. This is the one place where the two meet. Decoding maps each of the
// 256 bytes to one character: the five bytes Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the C1 control characters of the same
// value, so every byte survives a round trip. Encoding is the inverse; a
// character that Windows-1252 cannot hold (typed or pasted, say "€" is fine
// but "Ā" or an emoji is not) becomes one "?" (0x3F), as a system conversion
// to a single-byte code page does: one per character, a surrogate pair
// counting as one. (Qt's own encoder for the code page writes 0x1A instead.)
// The line and paragraph separators U+2028 and U+2029, which Qt's text
// widgets use for line breaks, encode as CR LF.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "text_editing/byte_span.h"

namespace components {

QString DecodeWindows1252(std::string_view bytes);
std::string EncodeWindows1252(QStringView text);

// A text box's bytes as the clipboard and a screen reader take them: each
// byte's character, and one "\n" for each CR LF. A text box keeps its line
// breaks as CR LF and has no other CR, so every CR is left out.
QString DecodePlainText(const text_editing::ByteSpan& bytes);

// The control characters among the code page's: C0, DEL and the C1
// characters of the five undefined bytes. Neither box nor list draws them
// as they are.
inline bool IsControlCharacter(QChar c) {
  return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0);
}

}  // namespace components
