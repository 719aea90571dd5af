/*
 * Keeps a text's bytes in a gap buffer beside an index of its line feeds, and moves the two
 * together so that line questions match the bytes. A new text replaces both and clears the undo
 * stack. An edit is placed on whole characters, put in CR LF form and recorded, and then goes
 * through the same ApplyReserved that undo and redo reach through the stack. Whatever may run out
 * of memory comes before the first change, so a failure leaves everything as it was.
 */
#include "text_editing/text_document.h"

#include <algorithm>
#include <utility>

#include "text_editing/line_breaks.h"
#include "text_editing/word_boundaries.h"

namespace text_editing {

IndexedText IndexText(std::string text) {
  IndexedText indexed;
  // Build fails on a text that is not in CR LF form; the second Build needs no check, since ToCrLf
  // has just made that form.
  if (!indexed.lines.Build(text)) {
    text = ToCrLf(text);
    indexed.lines.Build(text);
  }
  indexed.text = std::move(text);
  return indexed;
}

void TextDocument::SetText(std::string text) { SetText(IndexText(std::move(text))); }

void TextDocument::SetText(IndexedText text) {
  // Nothing below can fail.
  TextChange change;
  // The sizes are read before the moves below, while the members still describe the old text and
  // the argument still holds the new one.
  change.removed = Size();
  change.removed_line_breaks = index_.LineFeeds();
  change.inserted = text.text.size();
  change.inserted_line_breaks = text.lines.LineFeeds();
  change.reset = true;
  buffer_.Assign(std::move(text.text));
  index_ = std::move(text.lines);
  undo_.Clear();
  ++revision_;
  if (on_change) on_change(change);
}

std::string_view TextDocument::Text() { return buffer_.Contiguous(); }

ByteSpan TextDocument::Bytes(TextRange range) const {
  const TextRange r = range.Normalized();
  const std::size_t end = std::min(r.end, Size());
  return buffer_.Span(std::min(r.start, end), end);
}

std::string TextDocument::Copy(TextRange range) const { return Bytes(range).ToString(); }

std::size_t TextDocument::LineStart(std::size_t line) const {
  return index_.LineStart(buffer_.All(), std::min(line, index_.LineFeeds()));
}

std::size_t TextDocument::LineEnd(std::size_t line) const {
  // Every line but the last ends with CR LF.
  return line < index_.LineFeeds() ? LineStart(line + 1) - 2 : Size();
}

std::size_t TextDocument::LineOf(std::size_t offset) const {
  return index_.LineFeedsBefore(buffer_.All(), std::min(offset, Size()));
}

ByteSpan TextDocument::Line(std::size_t line) const {
  return Bytes({LineStart(line), LineEnd(line)});
}

std::size_t TextDocument::ClampPosition(std::size_t position) const {
  return text_editing::ClampPosition(buffer_.All(), position);
}

// Both place the position first, so that one past the end or between a CR
// and its LF steps from where the text has it.
std::size_t TextDocument::CharBefore(std::size_t position) const {
  position = ClampPosition(position);
  if (position == 0) return 0;
  // In CR LF form a line feed always has its CR before it, so stepping back 2 cannot pass the
  // start.
  return buffer_[position - 1] == '\n' ? position - 2 : position - 1;
}

std::size_t TextDocument::CharAfter(std::size_t position) const {
  position = ClampPosition(position);
  if (position == Size()) return position;
  return buffer_[position] == '\r' ? position + 2 : position + 1;
}

TextRange TextDocument::Replace(TextRange range, std::string_view bytes, EditKind kind) {
  const TextRange r = range.Normalized();
  const std::size_t start = ClampPosition(r.start);
  std::size_t end = start;
  if (!r.empty()) {
    end = std::max(start, ClampPosition(r.end));
    // In "ab\r\ncd" the range {2, 4} ends where it says, but {2, 3} has its end clamped back to 2,
    // which is below 3, and 2 more gives 4. An end past the text is clamped to Size() and must not
    // grow.
    if (end < r.end && end < Size()) end += 2;  // an end inside a line break takes it whole
  }
  std::string converted;
  if (!IsCrLfForm(bytes)) {
    converted = ToCrLf(bytes);
    bytes = converted;
  } else if (buffer_.Overlaps(bytes)) {
    converted.assign(bytes);  // making room may move the bytes
    bytes = converted;
  }
  // An edit that changes nothing leaves no undo step, no new revision and no call to the listener.
  if (start == end && bytes.empty()) return TextRange::At(start);

  // Recording and reserving can both throw, so they come before Commit, which alters the stack.
  UndoStack::Recording recording = undo_.Prepare(start, Copy({start, end}), bytes, kind);
  ReserveForEdits(bytes.size());
  // Nothing below can fail. The edit is made as an undo or a redo is, from
  // the bytes the stack now keeps.
  ApplyReserved(start, undo_.Commit(std::move(recording)), bytes);
  buffer_.Trim();
  return {start, start + bytes.size()};
}

// The buffer is trimmed after the whole step: its commands share the room
// reserved for them.
TextRange TextDocument::Undo() {
  // The stack calls back into ReserveForEdits and ApplyReserved through the EditTarget base.
  const TextRange range = undo_.Undo(*this);
  buffer_.Trim();
  return range;
}

TextRange TextDocument::Redo() {
  const TextRange range = undo_.Redo(*this);
  buffer_.Trim();
  return range;
}

void TextDocument::ReserveForEdits(std::size_t bytes) {
  buffer_.Reserve(bytes);
  index_.Reserve(bytes);
}

void TextDocument::ApplyReserved(std::size_t offset, std::string_view removed,
                                 std::string_view inserted) noexcept {
  const std::size_t removed_line_breaks = CountLineFeeds(removed);
  const std::size_t inserted_line_breaks = CountLineFeeds(inserted);
  // The buffer goes first, because the index is updated from the bytes as they are after the edit.
  buffer_.Replace(offset, removed.size(), inserted);
  index_.Update(buffer_.All(), offset, removed.size(), removed_line_breaks, inserted.size(),
                inserted_line_breaks);
  // Raised before the listener runs, so that a cache keyed to the revision, such as RowLayout's,
  // is already stale if the listener asks it.
  ++revision_;
  TextChange change;
  change.offset = offset;
  change.removed = removed.size();
  change.inserted = inserted.size();
  change.removed_line_breaks = removed_line_breaks;
  change.inserted_line_breaks = inserted_line_breaks;
  change.removed_text = removed;
  if (on_change) on_change(change);
}

TextRange TextDocument::WordAt(std::size_t offset) const {
  return text_editing::WordAt(buffer_.All(), offset);
}
std::size_t TextDocument::NextWordStart(std::size_t offset) const {
  return text_editing::NextWordStart(buffer_.All(), offset);
}
std::size_t TextDocument::PreviousWordStart(std::size_t offset) const {
  return text_editing::PreviousWordStart(buffer_.All(), offset);
}

std::size_t TextDocument::BytesHeld() const { return buffer_.Capacity() + index_.BytesHeld(); }

}  // namespace text_editing
