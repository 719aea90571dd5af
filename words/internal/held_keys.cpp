/*
 * Cuts the range of the hashes' high halves evenly and fills one key set per part, each on its own
 * thread.
 */
#include "words/internal/held_keys.h"

#include "pacing/threads.h"
#include "words/internal/tuning.h"

namespace words::internal {

std::vector<std::uint32_t> EvenBounds(std::size_t parts) {
  std::vector<std::uint32_t> bounds;
  // The 64-bit product holds 2^32 * k, which 32 bits cannot; four parts give 2^30, 2^31 and 3 *
  // 2^30.
  for (std::size_t k = 1; k < parts; ++k)
    bounds.push_back(static_cast<std::uint32_t>((std::uint64_t{1} << 32) * k / parts));
  return bounds;
}

// bounds_ must stay declared before sets_, which takes its size from it: no bounds, one set.
HeldKeys::HeldKeys(const containers::PackedStrings& ordered, std::size_t parts,
                   std::size_t split_from)
    : bounds_(EvenBounds(ordered.size() >= split_from ? parts : 1)), sets_(bounds_.size() + 1) {
  // A part's share of the keys, with room for the hashes falling unevenly.
  const std::size_t expected =
      sets_.size() == 1 ? ordered.size() : ordered.size() / sets_.size() + ordered.size() / 64;
  // Threads share bounds_ read-only and each assigns only its own set, so no lock is needed.
  pacing::RunOnThreads(sets_.size(), [&](std::size_t p) {
    sets_[p] =
        KeySet(ordered, expected, [&](std::uint64_t hash) { return PartOf(hash, bounds_) == p; });
  });
}

}  // namespace words::internal
