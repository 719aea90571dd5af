#include "memory/big_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "pacing/cores.h"
#include "pacing/rest.h"
#include "pacing/threads.h"

namespace memory {
namespace {

constexpr std::size_t kBig = std::size_t{4} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t RoundUp(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

}  // namespace

void* AllocateBig(std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (bytes >= kBig) {
    void* p =
        ::mmap(nullptr, RoundUp(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    ::madvise(p, RoundUp(bytes), MADV_HUGEPAGE);  // a hint: without it, ordinary pages
    return p;
  }
#endif
  void* p = std::malloc(bytes == 0 ? 1 : bytes);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

namespace {

// The whole huge pages inside data[0, bytes), as [begin, end) addresses:
// madvise wants aligned ones. Empty for a block under kBig.
std::pair<std::uintptr_t, std::uintptr_t> WholeHugePages(void* data, std::size_t bytes) {
  if (bytes < kBig) return {0, 0};
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHugePage - 1);
  return {begin, std::max(begin, end)};
}

// Gives `advice` for the whole huge pages inside data[0, bytes) of a big
// block. Smaller blocks are left alone.
void AdviseWholePages(void* data, std::size_t bytes, int advice) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  const auto [begin, end] = WholeHugePages(data, bytes);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, advice);
#else
  (void)data;
  (void)bytes;
  (void)advice;
#endif
}

}  // namespace

void AdviseHugePages(void* data, std::size_t bytes) noexcept {
#if defined(MADV_HUGEPAGE)
  AdviseWholePages(data, bytes, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

// A block this large came from mmap (AllocateBig), so it may lose pages.
void ReleasePages(void* data, std::size_t bytes) noexcept {
#if defined(MADV_HUGEPAGE)
  AdviseWholePages(data, bytes, MADV_DONTNEED);
#else
  (void)data;
  (void)bytes;
#endif
}

#if defined(MADV_POPULATE_WRITE)
namespace {

// Whole huge pages from `begin` to `end`, one at a call: each call holds
// the lock on the process's memory map, which the window's thread may want.
// Memory a virtual machine's host has not yet backed is slow to make
// present, and a thread that allocated or met a page fault meanwhile was
// seen to wait on that lock several times longer with a few huge pages at a
// call than with one; the calls themselves cost next to nothing. A gigabyte
// keeps a core busy for a long stretch, so the thread rests when due
// (pacing::RestIfDue).
void PopulateInSteps(std::uintptr_t begin, std::uintptr_t end) noexcept {
  constexpr std::size_t kStep = kHugePage;
  for (std::uintptr_t at = begin; at < end; at += kStep) {
    ::madvise(reinterpret_cast<void*>(at), std::min<std::uintptr_t>(kStep, end - at),
              MADV_POPULATE_WRITE);
    pacing::RestIfDue();
  }
}

}  // namespace
#endif

void Populate(void* data, std::size_t bytes) noexcept {
#if defined(MADV_POPULATE_WRITE)
  // Plain names, not a structured binding: the thread's lambda captures them.
  const std::pair<std::uintptr_t, std::uintptr_t> pages = WholeHugePages(data, bytes);
  const std::uintptr_t begin = pages.first;
  const std::uintptr_t end = pages.second;
  if (end == begin) return;
  // Halves on two cores, split at a huge page.
  constexpr std::size_t kSplit = std::size_t{64} << 20;
  if (end - begin >= kSplit && pacing::Cores() > 1) {
    const std::uintptr_t half = begin + (((end - begin) / 2) & ~(kHugePage - 1));
    pacing::BothAtOnce([=] { PopulateInSteps(half, end); }, [=] { PopulateInSteps(begin, half); });
    return;
  }
  PopulateInSteps(begin, end);
#else
  (void)data;
  (void)bytes;
#endif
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

}  // namespace memory
