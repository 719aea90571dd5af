// Two pieces of work at once: the calling thread's and another's.
//
// For the passes over a whole long text (counting its line breaks, indexing
// its lines), which split in two halves that need nothing of each other.
#pragma once

#include <cstddef>
#include <system_error>
#include <thread>

namespace text_editing {

// Runs `first` on this thread while `second` runs on a thread of its own, and
// returns once both are done. When no thread can be had, runs both here, one
// after the other. Neither may throw.
template <class First, class Second>
void AtOnce(First first, Second second) noexcept {
  if (std::thread::hardware_concurrency() > 1) {
    try {
      const std::jthread other(second);
      first();
      return;
    } catch (const std::system_error&) {
      // Nothing has run yet: the thread was never started.
    }
  }
  first();
  second();
}

// Texts shorter than this are counted on one thread: starting another
// would cost more than it saves.
inline constexpr std::size_t kAtOnceBytes = std::size_t{8} << 20;

}  // namespace text_editing
