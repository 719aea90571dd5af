// Looking up a long run of strings in a table that outgrows the caches, with
// the fetches of one batch overlapping the lookups of the batch before.
//
// A lookup in a large table waits on memory, and one slot fetched only when
// its lookup starts would keep each string waiting in turn. So the strings
// are taken a batch at a time: each batch is first prepared (each string
// sketched, and the slot its lookup begins at fetched), one batch ahead of
// being looked up. What a sketch is and what a lookup does are the caller's.
//
// Not for: a table that moves between the preparing of a batch and its
// lookups in a way that changes the sketches (a table that grows only makes
// a fetch useless, never wrong).
#pragma once

#include <algorithm>
#include <cstddef>

namespace containers {

// Strings fetched for at once, a batch ahead of their lookups: enough fetches
// in flight that they overlap a whole batch's lookups, few enough that the
// lines fetched are still in the first cache when their lookups come.
inline constexpr std::size_t kLookupBatch = 32;

// Takes items [0, n) in batches of kLookupBatch: prepare(first, count,
// sketches) fills sketches[0, count) for items [first, first + count) and
// starts their fetches; take(first, count, sketches) then looks them up,
// and answers whether to go on. Each batch is prepared before the one ahead
// of it is taken. Returns the first item not taken: n, unless take answered
// false, after the batch it answered for. Inlined, with `prepare` and `take`,
// into its caller's loop (see the callers' lambdas).
template <class Sketch, class Prepare, class Take>
[[gnu::always_inline]] inline std::size_t TakeInBatches(std::size_t n, Prepare&& prepare,
                                                        Take&& take) {
  Sketch sketches[2][kLookupBatch];
  if (n > 0) prepare(std::size_t{0}, std::min(kLookupBatch, n), sketches[0]);
  for (std::size_t at = 0, k = 0; at < n; at += kLookupBatch, k ^= 1) {
    const std::size_t count = std::min(kLookupBatch, n - at);
    const std::size_t next = at + kLookupBatch;
    if (next < n) prepare(next, std::min(kLookupBatch, n - next), sketches[k ^ 1]);
    if (!take(at, count, static_cast<const Sketch*>(sketches[k]))) return at + count;
  }
  return n;
}

}  // namespace containers
