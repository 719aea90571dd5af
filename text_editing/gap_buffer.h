// The bytes of a text, with a gap where the last edit was.
//
// Edits are made at the gap: moving it costs a memmove of the bytes between
// its old and new place, and an edit there costs the bytes it inserts. When
// an insertion does not fit in the gap, the buffer is copied once into a
// bigger one whose new gap is about a sixteenth of the text, so a text of any
// size needs at most 1.07 bytes per byte plus the last insertion.
//
// The storage is a std::string, so Assign() takes a loaded text without
// copying it; spare capacity the string already has becomes gap without a
// copy, 256 KiB at a time. Contiguous() moves the gap to the end and answers
// the whole text in one piece; nothing else moves the gap.
//
// Reserve() is the only operation that allocates; it leaves the buffer as it
// was when it throws (std::bad_alloc). Replace() then cannot fail.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text_editing/byte_span.h"

namespace text_editing {

class GapBuffer {
 public:
  GapBuffer() = default;

  // Takes `text` as the buffer's content, without copying it.
  void Assign(std::string text) noexcept;

  std::size_t size() const { return storage_.size() - GapSize(); }
  unsigned char operator[](std::size_t offset) const {
    return static_cast<unsigned char>(
        storage_[offset < gap_start_ ? offset : offset + (gap_end_ - gap_start_)]);
  }
  // The bytes from `from` up to `to`, in at most two pieces.
  ByteSpan Span(std::size_t from, std::size_t to) const;
  ByteSpan All() const { return Span(0, size()); }

  // The whole text in one piece, valid until the next change.
  std::string_view Contiguous();

  // True when `bytes` lie in this buffer's memory, which an edit may move.
  bool Overlaps(std::string_view bytes) const;

  // Makes room for inserting `bytes` bytes at any place without allocating.
  void Reserve(std::size_t bytes);
  // Replaces `removed` bytes at `offset` by `inserted`, which must fit in the
  // room reserved. `inserted` must not point into this buffer.
  void Replace(std::size_t offset, std::size_t removed, std::string_view inserted) noexcept;

  // Gives memory back when the gap has grown past a quarter of the text (a
  // large removal), by copying the text into a smaller buffer. Does nothing
  // when that copy cannot be allocated.
  void Trim() noexcept;

  std::size_t GapSize() const { return gap_end_ - gap_start_; }
  // Bytes held, gap included.
  std::size_t Capacity() const { return storage_.capacity(); }

 private:
  void MoveGap(std::size_t offset) noexcept;
  // Copies the text into a new buffer whose gap, where the gap is now, is
  // `gap` bytes. Throws std::bad_alloc, changing nothing.
  void Rebuild(std::size_t gap);

  // storage_[0, gap_start_) and storage_[gap_end_, size()) hold the text.
  std::string storage_;
  std::size_t gap_start_ = 0;
  std::size_t gap_end_ = 0;
};

}  // namespace text_editing
