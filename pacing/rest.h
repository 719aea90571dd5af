// Pacing long work, so that a virtual machine keeps its CPUs.
//
// Some hypervisors take a virtual CPU away for a long moment when it has
// computed for a while without ever idling, and whatever else was to run on
// it waits as long: the window's thread too, whose pause then shows. Threads
// that computed without a break were seen to lose such moments regularly,
// even at real-time priority; threads that slept briefly after every
// kWorkBetweenRests of work were not, while longer stretches of work, or
// sleeps so short that the kernel polls instead of idling, did not help.
//
// So threads of long work call RestIfDue between steps of a few
// milliseconds. In a virtual machine it sleeps kRest once the thread has
// computed for kWorkBetweenRests of processor time since it last rested (or
// first called it), a small share of the work; time spent waiting does not
// count, so a thread that calls it after idling does not rest for that. On a
// machine of its own it does nothing.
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
