// Work that runs in two halves at once, one on each of two cores: the load's
// passes over a long text, the indexing of its lines, and making a large
// block of memory present (memory::Populate).
#pragma once

#include <cstddef>
#include <system_error>
#include <thread>

#include "pacing/cores.h"

namespace pacing {

// Whether a pass over `bytes` bytes is split in two: from 2 MB, where a
// thread's start costs a small part of the pass, on a machine of two cores
// or more.
inline bool InTwoHalves(std::size_t bytes) {
  constexpr std::size_t kTwoHalvesFrom = std::size_t{2} << 20;
  return bytes >= kTwoHalvesFrom && Cores() >= 2;
}

// Runs `a` on a thread of its own and `b` on this one, at once; both here,
// one after the other, when no thread can be had. Neither may throw.
template <class A, class B>
void BothAtOnce(const A& a, const B& b) {
  std::jthread other;
  try {
    other = std::jthread(a);
  } catch (const std::system_error&) {
    a();
  }
  b();
}

}  // namespace pacing
