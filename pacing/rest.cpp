#include "pacing/rest.h"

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

bool RestIfDue() {
  if (!InVirtualMachine()) return false;
  using Clock = std::chrono::steady_clock;
  // When this thread last rested, or first asked.
  thread_local Clock::time_point rested = Clock::now();
  if (Clock::now() - rested < kWorkBetweenRests) return false;
  std::this_thread::sleep_for(kRest);
  rested = Clock::now();
  return true;
}

}  // namespace pacing
