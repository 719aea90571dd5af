#include "words/internal/hashed_order.h"

#include <algorithm>
#include <string_view>

#include "pacing/threads.h"
#include "words/internal/key_sort.h"
#include "words/internal/keys.h"
#include "words/internal/look_ahead.h"
#include "words/internal/tuning.h"

namespace words::internal {

using containers::PackedStrings;
using pacing::RunOnThreads;

std::vector<std::uint32_t> PartBounds(const std::vector<std::uint32_t>& highs, std::size_t parts) {
  // Evenly over the hashes when there is nothing to judge by.
  if (highs.empty()) return EvenBounds(parts);
  std::vector<std::uint32_t> bounds;
  for (std::size_t k = 1; k < parts; ++k) bounds.push_back(highs[highs.size() * k / parts]);
  return bounds;
}

namespace {

// Adds words [from, end) of `word_list` whose keys `held` lacks to `fresh`.
void AddWords(const HeldKeys& held, KeySet& fresh, const PackedStrings& word_list, std::size_t from,
              std::size_t end) {
  // Room for every word of the list to be new, so that the new words are
  // never moved; what stays unused is never touched.
  fresh.Reserve(word_list.size(), word_list.byte_size());
  WithHeldLookedUpAhead(
      held, word_list, from, end, [&](std::uint64_t hash) { fresh.Prefetch(hash); },
      [&](std::size_t, std::string_view word, std::uint64_t hash) { fresh.Insert(word, hash); });
}

}  // namespace

HashedOrder::HashedOrder(const HeldKeys& held, std::size_t parts,
                         const std::vector<std::uint32_t>& sample, std::size_t stride_words)
    : held_(&held),
      fresh_(std::max<std::size_t>(parts, 1)),
      stride_(std::max<std::size_t>(stride_words, 1)) {
  parts = fresh_.size();
  if (parts == 1) return;
  room_ = stride_ / parts + 1;  // the longest stretch
  picked_.resize(parts);
  for (auto& block : picked_) block = std::make_unique_for_overwrite<Picked[]>(parts * room_);
  picked_count_.resize(parts * parts);
  bounds_ = PartBounds(sample, parts);
}

void HashedOrder::Add(const PackedStrings& word_list, std::size_t from, std::size_t end) {
  const HeldKeys& held = *held_;
  const std::size_t parts = fresh_.size();
  if (parts == 1) {
    AddWords(held, fresh_[0], word_list, from, end);
    return;
  }
  const std::size_t room = room_;
  for (std::size_t at = from; at < end; at += stride_) {
    const std::size_t to = std::min(end, at + stride_);
    // Each thread hashes a stretch of the words and sorts them by part...
    RunOnThreads(parts, [&](std::size_t s) {
      Picked* const block = picked_[s].get();
      std::vector<std::size_t> count(parts, 0);
      const std::size_t stop = at + (to - at) * (s + 1) / parts;
      for (std::size_t i = at + (to - at) * s / parts; i < stop; ++i) {
        const std::uint64_t hash = HashKey(word_list[i]);
        const std::size_t p = PartOf(hash, bounds_);
        block[p * room + count[p]++] = {i, hash};
      }
      std::copy(count.begin(), count.end(), picked_count_.begin() + s * parts);
    });
    // ...then takes in the words of its part, stretch after stretch, so in
    // list order: the topmost word of each key stays, as on one core.
    RunOnThreads(parts, [&](std::size_t p) {
      KeySet& fresh = fresh_[p];
      fresh.Reserve(word_list.size(), word_list.byte_size());
      for (std::size_t s = 0; s < parts; ++s) {
        const Picked* const picked = picked_[s].get() + p * room;
        TwoStridesAhead(
            picked_count_[s * parts + p],
            [&](std::size_t j) {
              held.Prefetch(picked[j].hash);
              fresh.Prefetch(picked[j].hash);
              return picked[j].hash;
            },
            [&](std::size_t, std::uint64_t hash) { held.PrefetchMatch(hash); },
            [&](std::size_t j, std::uint64_t hash) {
              const std::string_view word = word_list[picked[j].index];
              if (!held.Contains(word, hash)) fresh.Insert(word, hash);
            });
      }
    });
  }
}

OrderedWords HashedOrder::Finish() {
  if (fresh_.size() == 1) return SortDistinctKeys(fresh_[0]);
  picked_.clear();
  return SortDistinctKeys(fresh_);
}

}  // namespace words::internal
