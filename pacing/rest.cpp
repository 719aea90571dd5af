#include "pacing/rest.h"

#include <time.h>

#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace pacing {

bool InVirtualMachine() {
#if defined(__x86_64__) || defined(__i386__)
  // Leaf 1, ECX bit 31: set by hypervisors, clear on real processors.
  static const bool answer = [] {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx >> 31 & 1) != 0;
  }();
  return answer;
#else
  return false;
#endif
}

namespace {

// The processor time this thread has used.
std::chrono::nanoseconds ThreadTime() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace

bool RestIfDue() {
  if (!InVirtualMachine()) return false;
  // This thread's processor time when it last rested or first asked: time
  // it spent waiting or asleep in between does not count as work.
  thread_local std::chrono::nanoseconds rested = ThreadTime();
  const std::chrono::nanoseconds now = ThreadTime();
  if (now - rested < kWorkBetweenRests) return false;
  std::this_thread::sleep_for(kRest);
  rested = now;
  return true;
}

}  // namespace pacing
