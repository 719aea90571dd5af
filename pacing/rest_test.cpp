#include "pacing/rest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace pacing {
namespace {

// A thread that works without a break for 300 ms, asking every 100 us, rests
// every 50 ms or so in a virtual machine, never first thing, and never on a
// machine of its own. The bounds leave room for a loaded test machine: the
// clock goes on while the thread waits for a CPU, and a late ask still rests
// only once.
TEST(RestTest, RestsAfterEachStretchOfWorkOnlyInAVirtualMachine) {
  int rests = 0;
  bool rested_first = true;
  std::thread worker([&] {
    rested_first = RestIfDue();
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(300)) {
      const auto step = std::chrono::steady_clock::now();
      while (std::chrono::steady_clock::now() - step < std::chrono::microseconds(100)) {
      }
      rests += RestIfDue() ? 1 : 0;
    }
  });
  worker.join();
  EXPECT_FALSE(rested_first);
  if (InVirtualMachine()) {
    EXPECT_GE(rests, 2);
    EXPECT_LE(rests, 6);
  } else {
    EXPECT_EQ(rests, 0);
  }
}

}  // namespace
}  // namespace pacing
