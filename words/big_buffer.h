// An allocator for the program's few very large buffers (word lists, texts of
// many megabytes).
//
// Filling a fresh buffer costs a page fault every 4 KiB, and with a hundred
// megabytes that is a large share of the work. Blocks from 4 MiB up are
// mapped directly and marked for transparent huge pages where Linux offers
// them, which cuts those faults by up to 512 times. Smaller blocks come from
// the ordinary heap. The memory holds the same bytes either way.
#pragma once

#include <cstddef>
#include <new>

namespace words {

void* AllocateBig(std::size_t bytes);
void FreeBig(void* p, std::size_t bytes) noexcept;

template <class T>
struct BigBufferAllocator {
  using value_type = T;
  BigBufferAllocator() = default;
  template <class U>
  BigBufferAllocator(const BigBufferAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(AllocateBig(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { FreeBig(p, n * sizeof(T)); }

  template <class U>
  bool operator==(const BigBufferAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace words
