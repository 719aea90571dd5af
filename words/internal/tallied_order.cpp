#include "words/internal/tallied_order.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <string_view>
#include <utility>

#include "pacing/threads.h"
#include "words/internal/key_sort.h"
#include "words/internal/keys.h"
#include "words/internal/look_ahead.h"
#include "words/internal/tuning.h"

namespace words::internal {

using pacing::RunOnThreads;

void FormTally::Add(const containers::PackedStrings& list, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    const std::size_t f = list.FormOf(i);
    if (count[f] == 0) first[f] = static_cast<std::uint32_t>(i);
    count[f] = AddUpTo(count[f], 1, std::numeric_limits<std::uint32_t>::max());
  }
}

void FormTally::Merge(const FormTally& other) {
  for (std::size_t f = 0; f < count.size(); ++f) {
    if (other.count[f] == 0) continue;
    if (count[f] == 0 || other.first[f] < first[f]) first[f] = other.first[f];
    count[f] = AddUpTo(count[f], other.count[f], std::numeric_limits<std::uint32_t>::max());
  }
}

TalliedOrder::TalliedOrder(const HeldKeys& held, const containers::PackedStrings& word_list,
                           std::size_t parts, const Settings& settings)
    : held_(&held),
      list_(&word_list),
      parts_(std::max<std::size_t>(parts, 1)),
      settings_(settings) {
  const std::size_t forms = word_list.forms();
  // A tally for each part, as far as each thread's share of the words is
  // many times the forms: on many cores a tally for each would cost more
  // than the words it counts.
  const std::size_t tallies = std::clamp<std::size_t>(
      word_list.size() / std::max<std::size_t>(forms * settings_.words_per_form_for_a_tally, 1), 1,
      parts_);
  tallies_.assign(tallies, FormTally(forms));
}

void TalliedOrder::Add(const containers::PackedStrings& word_list, std::size_t from,
                       std::size_t end) {
  // A block at a time, each thread taking the next block left, so that a
  // core that runs slower tallies fewer; any split gives the same merged
  // tally. Each thread's blocks come in list order, as its tally needs.
  std::atomic<std::size_t> next{from};
  const std::size_t block = std::max<std::size_t>(settings_.block_words, 1);
  RunOnThreads(tallies_.size(), [&](std::size_t s) {
    for (std::size_t at = 0; (at = next.fetch_add(block)) < end;)
      tallies_[s].Add(word_list, at, std::min(end, at + block));
  });
}

namespace {

// The counted forms of `tally`, topmost first: as (first item, form) pairs.
std::vector<std::pair<std::uint32_t, std::uint32_t>> CountedForms(const FormTally& tally) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> counted;
  for (std::size_t f = 0; f < tally.count.size(); ++f) {
    if (tally.count[f] != 0) counted.emplace_back(tally.first[f], static_cast<std::uint32_t>(f));
  }
  // A list numbers its forms in the order their first items came, so the
  // pairs are sorted already when the list was tallied from its start.
  if (!std::is_sorted(counted.begin(), counted.end())) std::sort(counted.begin(), counted.end());
  return counted;
}

// A counted form, hashed: its key's hash and the part that hash falls in.
struct HashedForm {
  std::uint64_t hash;
  std::size_t part;
};

// Takes the `counted` forms of `list` whose keys `held` lacks and that fall
// in `part` into `fresh`, topmost first, with their counts; `hashed` holds
// the hash and part of each, and `share` is about how many fall in `part`.
void AddTalliedForms(const HeldKeys& held, KeySet& fresh, const containers::PackedStrings& list,
                     const FormTally& tally,
                     const std::vector<std::pair<std::uint32_t, std::uint32_t>>& counted,
                     const BigArray<HashedForm>& hashed, std::size_t share, std::size_t part) {
  // Room for this part's share and a little more at once, rather than by
  // doubling.
  fresh.ReserveKeys(share + share / 8);
  OneStrideAhead(
      counted.size(),
      [&](std::size_t i) {
        if (hashed[i].part == part) fresh.Prefetch(hashed[i].hash);
        return Nothing{};
      },
      [&](std::size_t i, Nothing) {
        if (hashed[i].part != part) return;
        const std::string_view form = list.Form(counted[i].second);
        if (!held.Contains(form, hashed[i].hash))
          fresh.Insert(form, hashed[i].hash, tally.count[counted[i].second]);
      });
}

}  // namespace

OrderedWords TalliedOrder::Finish() {
  for (std::size_t s = 1; s < tallies_.size(); ++s) tallies_[0].Merge(tallies_[s]);
  const auto counted = CountedForms(tallies_[0]);
  // Split by key among the parts when the forms are many. Each form is
  // taken in once, so even shares of the hashes are even shares of work.
  const std::size_t parts = counted.size() >= settings_.split_forms_from ? parts_ : 1;
  finished_parts_ = parts;
  const std::vector<std::uint32_t> bounds = EvenBounds(parts);
  std::vector<KeySet> fresh(parts);
  // Each form is hashed once, and its part found, a stretch of them on each
  // thread; each part then picks its own out of all, rather than each part
  // hashing every form.
  const containers::PackedStrings& list = *list_;
  const BigArray<HashedForm> hashed(counted.size());
  RunOnThreads(parts, [&](std::size_t t) {
    const std::size_t stop = counted.size() * (t + 1) / parts;
    for (std::size_t i = counted.size() * t / parts; i < stop; ++i) {
      const std::uint64_t hash = HashKey(list.Form(counted[i].second));
      hashed[i] = {hash, PartOf(hash, bounds)};
    }
  });
  RunOnThreads(parts, [&](std::size_t p) {
    AddTalliedForms(*held_, fresh[p], list, tallies_[0], counted, hashed, counted.size() / parts,
                    p);
  });
  if (parts == 1) return SortDistinctKeys(fresh[0]);
  return SortDistinctKeys(fresh);
}

}  // namespace words::internal
