/*
 * Serves a block from mmap or the heap by size alone, so FreeBig must get the same byte count as
 * AllocateBig did.
 */
#include "words/big_buffer.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace words {
namespace {

constexpr std::size_t kBig = std::size_t{4} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// The mask works because kHugePage is a power of two: 5 MiB becomes 6 MiB, 4 MiB stays.
std::size_t RoundUp(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

}  // namespace

void* AllocateBig(std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (bytes >= kBig) {
    void* p = ::mmap(nullptr, RoundUp(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    ::madvise(p, RoundUp(bytes), MADV_HUGEPAGE);  // a hint: without it, ordinary pages
    return p;
  }
#endif
  // malloc(0) may return null, which the check below would take for exhaustion.
  void* p = std::malloc(bytes == 0 ? 1 : bytes);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void FreeBig(void* p, std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (bytes >= kBig) {
    ::munmap(p, RoundUp(bytes));
    return;
  }
#endif
  std::free(p);
}

}  // namespace words
