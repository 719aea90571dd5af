// Line breaks in the document's text: finding, counting and making them CR LF.
//
// The document keeps every line break as CR LF (0x0D 0x0A), the form the
// memo's text has always had. A text is "in CR LF form" when every CR is
// followed by an LF and every LF follows a CR. ToCrLf puts any text in that
// form by turning each lone CR and each lone LF into CR LF; nothing else
// changes, NUL and bytes from 0x80 up included.
//
// Lines are counted by their LFs. The scans read 16 bytes at a time where the
// processor allows; they allocate nothing except ToCrLf's result.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text_editing/byte_span.h"

namespace text_editing {

bool IsCrLfForm(std::string_view text);

// `position` as a position of `text` (CR LF form): one past the end is the
// end, and one between the CR and the LF of a line break is before the CR.
std::size_t ClampPosition(const ByteSpan& text, std::size_t position);

// The size `text` has in CR LF form.
std::size_t CrLfSize(std::string_view text);

// `text` in CR LF form. Throws std::bad_alloc when the result cannot be held.
std::string ToCrLf(std::string_view text);

std::size_t CountLineFeeds(std::string_view bytes);
inline std::size_t CountLineFeeds(const std::string& bytes) {
  return CountLineFeeds(std::string_view(bytes));
}
inline std::size_t CountLineFeeds(const ByteSpan& bytes) {
  return CountLineFeeds(bytes.head) + CountLineFeeds(bytes.tail);
}

// Where to cut `text` in two, to count or index the halves apart: at its
// middle, moved on by one where that falls just after a CR, so that no CR is
// parted from an LF after it. The text is then in CR LF form just when both
// halves are.
std::size_t CutBetweenLineBreaks(std::string_view text);

// Counts the LFs of a text read in consecutive pieces and checks, in the same
// pass, that it is in CR LF form: one read of the bytes instead of two.
class CrLfCounter {
 public:
  // Counts the LFs of the next piece.
  std::size_t Count(std::string_view piece);
  // Whether the pieces counted so far, taken as one text, are in CR LF form.
  bool InCrLfForm() const { return !lone_ && !pending_cr_; }

 private:
  bool pending_cr_ = false;  // the last piece ended with a CR
  bool lone_ = false;        // a lone CR or LF was seen
};

// The offset in `bytes` of its n-th LF, counting from 1; npos when it has
// fewer than n.
std::size_t FindLineFeed(std::string_view bytes, std::size_t n);
std::size_t FindLineFeed(const ByteSpan& bytes, std::size_t n);
inline std::size_t FindLineFeed(const std::string& bytes, std::size_t n) {
  return FindLineFeed(std::string_view(bytes), n);
}

}  // namespace text_editing
