// A text being edited, without a window: its bytes, its lines, its edits and
// their undo.
//
// The text is Windows-1252 bytes with CR LF between lines, exactly what the
// memo's Text() gives. Every byte value is text, NUL and 0x80 to 0xFF
// included; only CR and LF are special: wherever a lone CR or a lone LF comes
// in (SetText, an edit), it becomes CR LF, so lines are always separated by CR
// LF and a position (a byte offset, see text_range.h) never needs to fall
// between the two. Functions taking a position move one that does fall there
// to before the CR; positions past the end mean the end.
//
// Storage is a gap buffer (gap_buffer.h) with a line index of checkpoints
// (line_index.h): an edit costs the bytes it changes plus the distance from
// the last edit, and every line question a binary search plus a scan of a
// few kilobytes; nothing on an edit or a caret move walks the whole text.
// The text and its index take under 1.1 bytes per byte of text; the undo
// stack holds the bytes edits removed and inserted.
//
// Failure: SetText and every edit, undo and redo have the strong guarantee:
// when memory runs out they throw std::bad_alloc and the document, its undo
// stack and its listener have seen no change.
//
// Not here: pixels, wrapping (line_wrap.h), the caret and the selection
// (the widget's), the clipboard, any character set but Windows-1252.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "text_editing/byte_span.h"
#include "text_editing/gap_buffer.h"
#include "text_editing/line_index.h"
#include "text_editing/text_range.h"
#include "text_editing/undo_stack.h"

namespace text_editing {

// One change of the text, as the listener hears it: at `offset`, `removed`
// bytes were replaced by `inserted` bytes (now at [offset, offset +
// inserted)). `removed_text` holds the bytes removed, valid during the call;
// on a reset (SetText) it is empty and `removed` is the old text's size.
struct TextChange {
  std::size_t offset = 0;
  std::size_t removed = 0;
  std::size_t inserted = 0;
  std::size_t removed_line_breaks = 0;
  std::size_t inserted_line_breaks = 0;
  std::string_view removed_text;
  bool reset = false;
};

// A text in CR LF form and the index of its lines (LineIndex::Build of it).
struct IndexedText {
  std::string text;
  LineIndex lines;
};

// `text` in CR LF form, without a copy when it is so already, and indexed.
IndexedText IndexText(std::string text);

class TextDocument : private EditTarget {
 public:
  TextDocument() = default;
  TextDocument(const TextDocument&) = delete;
  TextDocument& operator=(const TextDocument&) = delete;

  // Called after every change, with the text already changed. It must not
  // throw: the change is made whatever it does.
  std::function<void(const TextChange&)> on_change;

  // Makes `text` the document's text: without a copy when it is in CR LF form
  // (a loaded text is), otherwise in CR LF form. Not an edit: nothing to undo
  // afterwards.
  void SetText(std::string text);
  // The same for a text whose lines are indexed already: a loaded text, whose
  // index the load built on its way through the bytes.
  void SetText(IndexedText text);

  // The whole text in one piece, valid until the next change. Closes the gap
  // left by edits (a memmove of the bytes after it), converts nothing.
  std::string_view Text();

  std::size_t Size() const { return buffer_.size(); }
  unsigned char ByteAt(std::size_t offset) const { return buffer_[offset]; }
  // The bytes of `range` (either order), in at most two pieces, valid until
  // the next change.
  ByteSpan Bytes(TextRange range) const;
  ByteSpan All() const { return buffer_.All(); }
  std::string Copy(TextRange range) const;

  // Lines: "" has one, "a\r\n" two. A line's end is before its CR LF.
  std::size_t LineCount() const { return index_.LineFeeds() + 1; }
  std::size_t LineStart(std::size_t line) const;
  std::size_t LineEnd(std::size_t line) const;
  // The line `offset` is on, which is also the number of line breaks before
  // it.
  std::size_t LineOf(std::size_t offset) const;
  // The bytes of line `line`, without its line break.
  ByteSpan Line(std::size_t line) const;

  // `position` moved to the end when past it, and to before the CR when
  // between the CR and LF of a line break.
  std::size_t ClampPosition(std::size_t position) const;
  // The position one character before or after `position`, a position
  // itself: a line break is one character.
  std::size_t CharBefore(std::size_t position) const;
  std::size_t CharAfter(std::size_t position) const;

  // Replaces the bytes of `range` (either order) with `bytes`, made CR LF
  // form, and records it for undo as an edit of `kind`. Answers where the
  // inserted bytes are now: the caret goes to its end. A range that ends
  // between a CR and its LF takes the whole line break; its start there
  // moves before the CR, as every position does.
  TextRange Replace(TextRange range, std::string_view bytes, EditKind kind);

  // Ends the undo step that typing or Backspace is growing.
  void BreakUndoGroup() noexcept { undo_.BreakGroup(); }
  bool CanUndo() const { return undo_.CanUndo(); }
  bool CanRedo() const { return undo_.CanRedo(); }
  // Undo answers the range of the bytes put back (empty: the caret goes
  // there); Redo the range of the bytes inserted again.
  TextRange Undo();
  TextRange Redo();

  // Words for the editing keys and double-click (word_boundaries.h).
  TextRange WordAt(std::size_t offset) const;
  std::size_t NextWordStart(std::size_t offset) const;
  std::size_t PreviousWordStart(std::size_t offset) const;

  // Counts every change; a widget can key caches to it.
  std::uint64_t Revision() const { return revision_; }
  // Memory held by the text and its index, without the undo stack.
  std::size_t BytesHeld() const;

 private:
  void ReserveForEdits(std::size_t bytes) override;
  void ApplyReserved(std::size_t offset, std::string_view removed,
                     std::string_view inserted) noexcept override;

  GapBuffer buffer_;
  LineIndex index_;
  UndoStack undo_;
  std::uint64_t revision_ = 0;
};

}  // namespace text_editing
