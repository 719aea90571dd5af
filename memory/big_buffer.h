// Memory for the program's few very large buffers (word lists, texts of many
// megabytes).
//
// Filling a fresh buffer costs a page fault every 4 KiB, and with a hundred
// megabytes that is a large share of the work (filling 100 MB took 276 ms on
// 4 KiB pages, 14 ms on huge pages, on the development machine). Blocks from
// 4 MiB up are therefore marked for transparent huge pages where Linux offers
// them, which cuts those faults by up to 512 times. Smaller blocks are left as
// they are. The memory holds the same bytes either way; elsewhere than on
// Linux these are plain allocations.
#pragma once

#include <cstddef>

namespace memory {

void* AllocateBig(std::size_t bytes);
void FreeBig(void* p, std::size_t bytes) noexcept;

// Asks for huge pages under a block that is about to be filled (one that
// nothing has written yet gains the most). Blocks under 4 MiB are left alone.
void AdviseHugePages(void* data, std::size_t bytes) noexcept;

// Reserves room for `n` characters in a string about to be filled, on huge
// pages when it is large.
template <class String>
void ReserveHuge(String& s, std::size_t n) {
  s.reserve(n);
  AdviseHugePages(s.data(), s.capacity() * sizeof(*s.data()));
}

}  // namespace memory
