// RawBuffer: a growable array of trivially copyable elements whose large
// blocks lie on huge pages, for containers that fill long arrays a little at
// a time.
//
// It knows a size and a capacity and nothing of what the elements mean; it
// never initialises them. Growing copies the elements into a block at least
// twice as large, so that filling a buffer an element at a time stays linear.
// Room is made in two ways: Reserve only allocates, and ReserveToFill also
// makes the pages just ahead of what is about to be written present, a few
// huge pages at a time (memory::Populate), for a buffer that will surely be
// filled that far. Writing happens in place, past the size, into room made
// before; the writer then counts what it wrote into the size.
//
// Not for: elements with constructors or destructors (they are copied as
// bytes and never destroyed), or blocks that must not move (growing moves
// them, and every pointer into the old block dangles).
#pragma once

#include <cstddef>
#include <utility>

#include "memory/big_buffer.h"

namespace containers {

template <class T>
class RawBuffer {
 public:
  RawBuffer() = default;
  RawBuffer(const RawBuffer& other) { *this = other; }
  RawBuffer(RawBuffer&& other) noexcept { *this = std::move(other); }
  RawBuffer& operator=(const RawBuffer& other);
  RawBuffer& operator=(RawBuffer&& other) noexcept {
    std::swap(block_, other.block_);
    std::swap(size_, other.size_);
    std::swap(ready_, other.ready_);
    return *this;
  }

  T* data() const { return block_.begin(); }
  std::size_t size() const { return size_; }

  // Makes room for at least `n` elements in all, growing at least twofold.
  // Throws std::bad_alloc where the block cannot be had, changing nothing.
  void Reserve(std::size_t n) {
    if (n > block_.size()) Grow(n);
  }
  // The same for elements about to be written, up to the n-th. Room reserved
  // for a list that may never fill it is left untouched; the pages just
  // ahead of what is written are made present a few at a time, which costs
  // less than meeting their faults one by one.
  void ReserveToFill(std::size_t n) {
    if (n > ready_) PrepareToFill(n);
  }

  // Writing in place: the caller has made room, and writes past size().
  // Counts the next `n` elements, written in place, into the size.
  void CountWritten(std::size_t n) { size_ += n; }
  // Writes `value` as the next element and counts it.
  void AddWritten(T value) { data()[size_++] = value; }
  // Makes this a buffer of `n` elements that its caller writes itself,
  // pages not yet present included, and that ReserveToFill then counts as
  // present: for a buffer filled in stretches by writers of their own.
  void ResizeForWriters(std::size_t n) {
    Reserve(n);
    size_ = n;
    if (ready_ < n) ready_ = n;
  }
  // Makes this a buffer of `n` elements, all of whose bytes are `byte`.
  void AssignBytes(std::size_t n, unsigned char byte);

 private:
  void Grow(std::size_t n);
  void PrepareToFill(std::size_t n);

  memory::BigArray<T> block_;
  std::size_t size_ = 0;
  // Elements from the start that are present, or that lie in a block too
  // small to be made present ahead.
  std::size_t ready_ = 0;
};

}  // namespace containers
