#include "pacing/cores.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <thread>

namespace pacing {

std::size_t Cores() {
  // A mask of the default size covers 1,024 processors; a machine with more
  // needs a larger one, which sched_getaffinity asks for with EINVAL.
  for (int processors = CPU_SETSIZE; processors <= (1 << 16); processors *= 2) {
    const std::size_t bytes = CPU_ALLOC_SIZE(processors);
    const auto free_mask = [](cpu_set_t* set) { CPU_FREE(set); };
    const std::unique_ptr<cpu_set_t, decltype(free_mask)> mask(CPU_ALLOC(processors), free_mask);
    if (!mask) break;
    if (::sched_getaffinity(0, bytes, mask.get()) == 0) {
      return std::max(1, CPU_COUNT_S(bytes, mask.get()));
    }
    if (errno != EINVAL) break;
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace pacing
