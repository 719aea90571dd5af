#include "text_editing/gap_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "memory/big_buffer.h"

namespace text_editing {
namespace {

// The gap a grown buffer gets: a sixteenth of the text keeps the buffer
// under 1.07 bytes per byte while copies stay rare (one per 6% of growth).
std::size_t GapFor(std::size_t text_size) { return std::max<std::size_t>(4096, text_size / 16); }

// Spare capacity is taken a little at a time: its pages have never been
// written, and the first write to each costs a page fault (over a long
// text's worth of pages, enough to hold a keystroke up visibly), which a
// keystroke should not pay.
constexpr std::size_t kGapFromSpareCapacity = std::size_t{256} << 10;

}  // namespace

void GapBuffer::Assign(std::string text) noexcept {
  storage_ = std::move(text);
  gap_start_ = gap_end_ = storage_.size();
}

ByteSpan GapBuffer::Span(std::size_t from, std::size_t to) const {
  const std::string_view s = storage_;
  const std::size_t gap = GapSize();
  if (to <= gap_start_) return ByteSpan(s.substr(from, to - from));
  if (from >= gap_start_) return ByteSpan(s.substr(from + gap, to - from));
  return ByteSpan(s.substr(from, gap_start_ - from), s.substr(gap_end_, to - gap_start_));
}

std::string_view GapBuffer::Contiguous() {
  MoveGap(size());
  return std::string_view(storage_.data(), gap_start_);
}

bool GapBuffer::Overlaps(std::string_view bytes) const {
  const auto begin = reinterpret_cast<std::uintptr_t>(storage_.data());
  const auto end = begin + storage_.capacity();
  const auto p = reinterpret_cast<std::uintptr_t>(bytes.data());
  return !bytes.empty() && p < end && p + bytes.size() > begin;
}

void GapBuffer::Reserve(std::size_t bytes) {
  if (GapSize() >= bytes) return;
  const std::size_t text = size();
  if (bytes > storage_.max_size() - text) throw std::bad_alloc();
  const std::size_t wanted = text + bytes;
  if (wanted <= storage_.capacity()) {
    // Spare capacity (a loaded text has some) becomes gap without a copy:
    // the bytes after the gap move to the new end.
    const std::size_t old_end = storage_.size();
    const std::size_t new_end = std::min(storage_.capacity(), wanted + kGapFromSpareCapacity);
    storage_.resize(new_end);
    char* data = storage_.data();
    const std::size_t after = old_end - gap_end_;
    std::memmove(data + new_end - after, data + gap_end_, after);
    gap_end_ = new_end - after;
    return;
  }
  Rebuild(std::min(storage_.max_size() - wanted, GapFor(text)) + bytes);
}

void GapBuffer::Trim() noexcept {
  const std::size_t text = size();
  if (GapSize() <= std::max<std::size_t>(std::size_t{1} << 20, text / 4)) return;
  try {
    Rebuild(GapFor(text));
  } catch (const std::bad_alloc&) {
    // The buffer stays as large as it was, and as good.
  }
}

void GapBuffer::Rebuild(std::size_t gap) {
  std::string rebuilt;
  memory::ReserveHuge(rebuilt, size() + gap);
  rebuilt.append(storage_.data(), gap_start_);
  rebuilt.append(gap, '\0');
  rebuilt.append(storage_.data() + gap_end_, storage_.size() - gap_end_);
  storage_.swap(rebuilt);
  gap_end_ = gap_start_ + gap;
}

void GapBuffer::MoveGap(std::size_t offset) noexcept {
  char* data = storage_.data();
  const std::size_t gap = GapSize();
  if (offset < gap_start_) {
    std::memmove(data + offset + gap, data + offset, gap_start_ - offset);
  } else if (offset > gap_start_) {
    std::memmove(data + gap_start_, data + gap_end_, offset - gap_start_);
  }
  gap_start_ = offset;
  gap_end_ = offset + gap;
}

void GapBuffer::Replace(std::size_t offset, std::size_t removed,
                        std::string_view inserted) noexcept {
  MoveGap(offset);
  gap_end_ += removed;
  if (!inserted.empty())
    std::memcpy(storage_.data() + gap_start_, inserted.data(), inserted.size());
  gap_start_ += inserted.size();
}

}  // namespace text_editing
