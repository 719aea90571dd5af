// Pacing long work, so that a virtual machine keeps its CPUs.
//
// Some hypervisors take a virtual CPU away for about 100 ms when it has
// computed for a while without ever idling, and whatever else was to run on
// it waits as long: the window's thread too, whose pause then shows. On the
// development machine, a 2-core virtual machine, two threads computing
// without a break saw 100 ms holes in their own clocks about once a second,
// and a thread sleeping 1 ms at a time overslept by as much at the same
// moments, even at real-time priority. Threads that slept 1 ms after every
// 50 or 100 ms of work saw none (in 45 and 30 s of runs); after every 200 ms,
// or for 0.1 ms (which the kernel spends polling, not idle), they still did.
//
// So threads of long work call RestIfDue between steps of a few
// milliseconds. In a virtual machine it sleeps 1 ms once the thread has
// computed for kWorkBetweenRests of processor time since it last rested (or
// first called it), which costs the work about 2%; time spent waiting does
// not count, so a thread that calls it after idling does not rest for that.
// On a machine of its own it does nothing.
#pragma once

#include <chrono>
#include <cstddef>

namespace pacing {

inline constexpr std::chrono::milliseconds kWorkBetweenRests{50};
inline constexpr std::chrono::milliseconds kRest{1};
// Passes over a long text ask between steps of this many bytes: a step takes
// well under a millisecond, and asking costs a system call.
inline constexpr std::size_t kStepBytes = std::size_t{1} << 20;

// Whether the processor says that a hypervisor runs this program.
bool InVirtualMachine();

// Sleeps for kRest when due, as above; answers whether it did.
bool RestIfDue();

}  // namespace pacing
