#include "pacing/cores.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <thread>
#include <vector>

namespace pacing {
namespace {

// The mask is the calling thread's, so each case holds a thread of its own to
// the processors it names and asks there.
std::size_t CoresOn(const std::vector<int>& processors) {
  std::size_t answer = 0;
  std::thread asker([&] {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    for (int processor : processors) CPU_SET(processor, &mask);
    ASSERT_EQ(::sched_setaffinity(0, sizeof mask, &mask), 0);
    answer = Cores();
  });
  asker.join();
  return answer;
}

// The processors this test may use now, in order.
std::vector<int> AllowedProcessors() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  EXPECT_EQ(::sched_getaffinity(0, sizeof mask, &mask), 0);
  std::vector<int> allowed;
  for (int processor = 0; processor < CPU_SETSIZE; ++processor) {
    if (CPU_ISSET(processor, &mask)) allowed.push_back(processor);
  }
  return allowed;
}

TEST(CoresTest, CountsTheProcessorsTheThreadMayRunOn) {
  const std::vector<int> allowed = AllowedProcessors();
  ASSERT_FALSE(allowed.empty());
  EXPECT_EQ(Cores(), allowed.size());
  EXPECT_LE(Cores(), std::max(1u, std::thread::hardware_concurrency()));
  EXPECT_EQ(CoresOn({allowed.front()}), 1u);
  EXPECT_EQ(CoresOn({allowed.back()}), 1u);
  if (allowed.size() >= 2) {
    EXPECT_EQ(CoresOn({allowed[0], allowed[1]}), 2u);
  }
}

}  // namespace
}  // namespace pacing
