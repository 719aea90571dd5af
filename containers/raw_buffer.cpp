/*
 * Copies, fills, grows and pre-faults the buffer's block, with every change of capacity passing
 * through Grow, which moves the elements and resets the count of present ones.
 */
#include "containers/raw_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace containers {

template <class T>
RawBuffer<T>& RawBuffer<T>::operator=(const RawBuffer& other) {
  if (this == &other) return *this;
  // With the size at zero, Grow copies none of the elements about to be overwritten.
  size_ = 0;
  Reserve(other.size_);
  if (other.size_ != 0) std::memcpy(data(), other.data(), other.size_ * sizeof(T));
  size_ = other.size_;
  return *this;
}

template <class T>
void RawBuffer<T>::AssignBytes(std::size_t n, unsigned char byte) {
  size_ = 0;
  Reserve(n);
  std::memset(data(), byte, n * sizeof(T));
  size_ = n;
}

template <class T>
void RawBuffer<T>::Grow(std::size_t n) {
  // Since n exceeds the current capacity, this bound also keeps the doubling below, counted in
  // bytes, from overflowing.
  if (n > static_cast<std::size_t>(-1) / sizeof(T) / 2) throw std::bad_alloc();
  if (block_.size() != 0) n = std::max(n, block_.size() * 2);
  memory::BigArray<T> grown(n);
  if (size_ != 0) std::memcpy(grown.begin(), data(), size_ * sizeof(T));
  block_ = std::move(grown);
  // Only the copied elements have touched the new block's pages; what was populated ahead in the
  // old one is gone.
  ready_ = size_;
}

template <class T>
void RawBuffer<T>::PrepareToFill(std::size_t n) {
  Reserve(n);
  // A few huge pages ahead at a time: at most that much is made present and
  // left unused when the buffer stops growing.
  constexpr std::size_t kAheadBytes = std::size_t{2} << 20;
  // For 8-byte elements this looks 262144 past n, so n = 1000 gives 263144, or the capacity if
  // that is less.
  const std::size_t ready = std::min(block_.size(), n + kAheadBytes / sizeof(T));
  if (ready > ready_) memory::Populate(data() + ready_, (ready - ready_) * sizeof(T));
  ready_ = ready;
}

// The members above are defined outside the header, so another element type needs its own line
// here to link.
template class RawBuffer<char>;
template class RawBuffer<std::uint32_t>;
template class RawBuffer<std::uint64_t>;

}  // namespace containers
