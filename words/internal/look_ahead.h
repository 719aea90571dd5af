// The fetch-ahead pipeline that every loop over a long list runs: the data
// item i needs lies all over a table far larger than the caches, so each
// loop starts fetching it some items ahead and finds it in the cache when
// item i comes. Only words/, its tests, benchmarks and fuzzers include this.
#pragma once

#include <cstddef>
#include <type_traits>

#include "words/internal/tuning.h"

namespace words::internal {

// What a first stage answers when it has nothing to hand on.
struct Nothing {};

// Calls take(i, v) for i = 0 .. n - 1 in order, where v = far(i) was
// called kFar items earlier (or before the loop, for the first ones) and,
// when kNear is not 0, near(i, v) kNear items earlier. `far` starts the
// first fetch of item i and answers what the later stages need of it (a
// hash, say); `near` starts the fetch that the first one leads to (the word
// a slot names, say), so that both loads overlap instead of queueing.
template <std::size_t kFar, std::size_t kNear, class Far, class Near, class Take>
void LookAhead(std::size_t n, const Far& far, const Near& near, const Take& take) {
  static_assert(kFar > kNear);
  using Value = std::invoke_result_t<const Far&, std::size_t>;
  Value ahead[kFar];
  for (std::size_t i = 0; i < n && i < kFar; ++i) ahead[i % kFar] = far(i);
  for (std::size_t i = 0; i < n; ++i) {
    const Value value = ahead[i % kFar];
    if (i + kFar < n) ahead[(i + kFar) % kFar] = far(i + kFar);
    if constexpr (kNear != 0) {
      if (i + kNear < n) near(i + kNear, ahead[(i + kNear) % kFar]);
    }
    take(i, value);
  }
}

// The usual depths: the first fetch two strides ahead, the one it leads to
// one stride ahead; or a single fetch a stride ahead.
template <class Far, class Near, class Take>
void TwoStridesAhead(std::size_t n, const Far& far, const Near& near, const Take& take) {
  LookAhead<2 * kAhead, kAhead>(n, far, near, take);
}
template <class Far, class Take>
void OneStrideAhead(std::size_t n, const Far& far, const Take& take) {
  LookAhead<kAhead, 0>(
      n, far, [](std::size_t, const auto&) {}, take);
}

}  // namespace words::internal
