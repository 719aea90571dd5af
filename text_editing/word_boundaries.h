// Words for double-click and for Ctrl+Left / Ctrl+Right.
//
// A word is a run of letters and digits of Windows-1252: "0" to "9", "A" to
// "Z", "a" to "z", the accented and other letters from 0x80 up (Š Œ Ž š œ ž Ÿ
// ƒ ª µ º, 0xC0 to 0xFF but × and ÷). Apostrophes, hyphens and the rest
// of the punctuation separate words, so "dell'anno" is two. Nothing here is
// the word rule of the word lists, which counts other bytes as word bytes:
// this is the editing keys' notion, as a text box has it.
//
// The functions take the whole text (a ByteSpan of the document, CR LF line
// breaks) and an offset into it. None crosses a line break except to step
// from one line to the next, and none scans more than kMaxWordScan bytes, so
// a line of megabytes without a word answers at once (in pieces of that size).
#pragma once

#include <cstddef>

#include "text_editing/byte_span.h"
#include "text_editing/text_range.h"

namespace text_editing {

inline constexpr std::size_t kMaxWordScan = std::size_t{64} << 10;

bool IsWordByte(unsigned char byte);

// What a double-click on the character at `offset` selects: the word it is
// in, or the run of blanks (spaces and tabs), or the one other character. At
// the end of a line or of the text, the character before counts; on an empty
// line, the empty range there.
TextRange WordAt(const ByteSpan& text, std::size_t offset);

// Where Ctrl+Right goes: the start of the next word on the line, or the end
// of the line when no word follows, or from the end of a line the start of
// the next.
std::size_t NextWordStart(const ByteSpan& text, std::size_t offset);

// Where Ctrl+Left goes: the start of the word `offset` is in or after, or the
// start of the line when no word precedes, or from the start of a line the
// end of the one before.
std::size_t PreviousWordStart(const ByteSpan& text, std::size_t offset);

}  // namespace text_editing
