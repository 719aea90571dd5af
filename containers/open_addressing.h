// The rule that every open-addressing table of the program grows by.
//
// The tables probe linearly from a slot chosen by a hash, and an empty slot
// ends a search, so how full a table runs decides how long its searches
// take. One rule for all of them, here, so that a table tuned on its own
// does not drift from the others without a reason of its own.
#pragma once

#include <cstddef>

namespace containers {

// Whether a table of `capacity` slots holding `entries` entries should grow:
// beyond seven tenths full. Fuller, linear probing runs long; emptier, a
// table of many entries outgrows the caches sooner and takes more time and
// memory to grow.
constexpr bool TableTooFull(std::size_t entries, std::size_t capacity) {
  return entries * 10 > capacity * 7;
}

}  // namespace containers
