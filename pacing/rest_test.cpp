#include "pacing/rest.h"

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <thread>

namespace pacing {
namespace {

std::chrono::nanoseconds ThreadTime() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// A thread that idles first, then computes for 300 ms of processor time,
// asking every 100 us or so: in a virtual machine it rests every 50 ms of
// that work, never for the idle time nor first thing; on a machine of its
// own, never. The count has room below: while the host holds a virtual CPU
// back, the thread's processor time runs on (the guest cannot tell), and one
// stretch between rests may then take in 100 ms.
TEST(RestTest, RestsAfterEachStretchOfWorkOnlyInAVirtualMachine) {
  int rests = 0;
  bool rested_first = true, rested_after_idling = true;
  std::thread worker([&] {
    rested_first = RestIfDue();
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    rested_after_idling = RestIfDue();
    const std::chrono::nanoseconds start = ThreadTime();
    while (ThreadTime() - start < std::chrono::milliseconds(300)) rests += RestIfDue() ? 1 : 0;
  });
  worker.join();
  EXPECT_FALSE(rested_first);
  EXPECT_FALSE(rested_after_idling);
  if (InVirtualMachine()) {
    EXPECT_GE(rests, 2);
    EXPECT_LE(rests, 6);
  } else {
    EXPECT_EQ(rests, 0);
  }
}

}  // namespace
}  // namespace pacing
