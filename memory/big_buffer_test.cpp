#include "memory/big_buffer.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace memory {
namespace {

// How many of the pages of data[0, bytes) are in memory.
std::size_t ResidentPages(const void* data, std::size_t bytes) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident((bytes + page - 1) / page);
  EXPECT_EQ(::mincore(const_cast<void*>(data), bytes, resident.data()), 0);
  std::size_t count = 0;
  for (unsigned char r : resident) count += r & 1;
  return count;
}

// A block made present holds all its whole huge pages in memory, on both
// sides of the split between the two threads, and still reads as zeros; a
// block of the same size left alone holds none.
TEST(PopulateTest, MakesTheWholeHugePagesOfABlockPresent) {
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  constexpr std::size_t kBytes = std::size_t{80} << 20;
  BigArray<char> untouched(kBytes);
  BigArray<char> block(kBytes);
  Populate(block.begin(), kBytes);
  const auto start = reinterpret_cast<std::uintptr_t>(block.begin());
  const std::uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (start + kBytes) & ~(kHugePage - 1);
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  EXPECT_EQ(ResidentPages(reinterpret_cast<const void*>(begin), end - begin), (end - begin) / page);
  EXPECT_EQ(ResidentPages(untouched.begin(), kBytes), 0u);
  for (std::size_t at = 0; at < kBytes; at += kHugePage / 2) EXPECT_EQ(block[at], 0);
  EXPECT_EQ(block[kBytes - 1], 0);
}

}  // namespace
}  // namespace memory
