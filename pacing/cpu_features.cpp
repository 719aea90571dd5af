/*
 * Combines three processor feature checks into one kept answer, false off x86-64.
 */
#include "pacing/cpu_features.h"

namespace pacing {

bool HasAvx2() {
#if defined(__x86_64__)
  // Threads racing on the first call wait for a single initialisation.
  static const bool available = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                                __builtin_cpu_supports("bmi2");
  return available;
#else
  return false;
#endif
}

}  // namespace pacing
