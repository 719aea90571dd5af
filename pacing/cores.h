// How many cores this program may run on: the work that splits across cores
// (isolation, ordering, the load's halves) starts one thread for each.
//
// That is the processors the process is allowed, not those the machine has:
// a program started under taskset, or in a container held to a few of the
// host's processors, that ran one thread for each of the machine's cores
// would crowd them onto the few it may use, slower than fewer threads and
// with a list of words per thread in memory at once.
#pragma once

#include <cstddef>

namespace pacing {

// The processors in the calling thread's affinity mask (which threads take
// from the process unless one changes its own), or, where it cannot be read,
// those the machine has online; at least one.
std::size_t Cores();

}  // namespace pacing
