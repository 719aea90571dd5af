#include "words/internal/whole_list_sort.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "memory/big_buffer.h"
#include "pacing/threads.h"
#include "words/internal/keys.h"
#include "words/internal/look_ahead.h"
#include "words/internal/tuning.h"
#include "words/word_rules.h"

namespace words::internal {

using containers::PackedStrings;
using pacing::RunOnThreads;

namespace {

// The word a list's place names.
struct ListWord {
  const PackedStrings* list;
  std::string_view operator()(std::uint32_t position) const { return (*list)[position]; }
};

}  // namespace

void WholeListSort::Add(const PackedStrings& /*word_list*/, std::size_t from, std::size_t end) {
  if (taken_ == 0) begin_ = from;
  taken_ = end - begin_;
  const HeldKeys& held = *held_;
  if (held.empty() || from == end) return;
  if (kept_.empty()) kept_.assign(list_->size() / 64 + 1, 0);
  // Stretches of whole 64-word blocks, so that no two threads write one.
  const std::size_t threads = std::clamp<std::size_t>(
      (end - from) / std::max<std::size_t>(settings_.mark_words_per_thread, 1), 1, parts_);
  marked_on_ = threads;
  RunOnThreads(threads, [&](std::size_t t) {
    const auto bound = [&](std::size_t k) {
      return k == 0 ? from
             : k == threads
                 ? end
                 : std::max(from, (from + (end - from) * k / threads) & ~std::size_t{63});
    };
    WithHeldLookedUpAhead(
        held, *list_, bound(t), bound(t + 1), [](std::uint64_t) {},
        [&](std::size_t i, std::string_view, std::uint64_t) {
          kept_[i / 64] |= std::uint64_t{1} << (i % 64);
        });
  });
}

template <class Take>
void WholeListSort::ForEachKept(std::size_t first, std::size_t last, const Take& take) const {
  for (std::size_t i = begin_ + first; i < begin_ + last; ++i) {
    if (kept_.empty() || (kept_[i / 64] >> (i % 64) & 1) != 0) take(i);
  }
}

bool WholeListSort::Repeats(const KeyEntry* entries, std::size_t e) const {
  // Equal prefixes are rare here: CompareKeys, a call, rather than SameKey,
  // which stays inlined into the one lookup that needs it.
  return e > 0 && entries[e].prefix == entries[e - 1].prefix &&
         CompareKeys((*list_)[entries[e].position], (*list_)[entries[e - 1].position]) == 0;
}

void WholeListSort::Gather(const KeyEntry* entries, std::size_t n, PackedStrings::Filler& filler,
                           std::uint32_t* counts) const {
  const PackedStrings& list = *list_;
  // The words lie all over the list: the end of each is fetched two strides
  // ahead, its bytes one stride ahead.
  std::uint32_t* count = counts;
  TwoStridesAhead(
      n,
      [&](std::size_t e) {
        list.FetchFormEnd(entries[e].position);
        return Nothing{};
      },
      [&](std::size_t e, Nothing) { FetchAhead(list.Form(entries[e].position).data()); },
      [&](std::size_t e, Nothing) {
        if (Repeats(entries, e)) {
          count[-1] = AddUpTo(count[-1], 1, std::numeric_limits<std::uint32_t>::max());
          return;
        }
        filler.Put(list.Form(entries[e].position));
        *count++ = 1;
      });
}

OrderedWords WholeListSort::FinishFew() const {
  const PackedStrings& list = *list_;
  const ListWord word{list_};
  const auto before = [&word](const KeyEntry& a, const KeyEntry& b) {
    return EntryBefore<true>(a, word, b, word);
  };
  OrderedWords out;
  std::vector<KeyEntry> entries;
  ForEachKept(0, taken_, [&](std::size_t i) {
    entries.push_back({KeyPrefix(list[i]), static_cast<std::uint32_t>(i), 1});
  });
  std::sort(entries.begin(), entries.end(), before);
  std::size_t words = 0, bytes = 0;
  for (std::size_t e = 0; e < entries.size(); ++e) {
    if (Repeats(entries.data(), e)) continue;
    ++words;
    bytes += list[entries[e].position].size();
  }
  out.words.ResizeToFill(words, bytes);
  out.counts.resize(words);
  PackedStrings::Filler filler = out.words.StretchFiller(0, 0, bytes);
  Gather(entries.data(), entries.size(), filler, out.counts.data());
  return out;
}

OrderedWords WholeListSort::Finish() {
  if (taken_ < settings_.bucketed_from) return FinishFew();
  const PackedStrings& list = *list_;
  const ListWord word{list_};
  const auto before = [&word](const KeyEntry& a, const KeyEntry& b) {
    return EntryBefore<true>(a, word, b, word);
  };
  OrderedWords out;
  const std::size_t threads = std::clamp<std::size_t>(
      taken_ / std::max<std::size_t>(settings_.words_per_sort_thread, 1), 1, parts_);
  sorted_on_ = threads;
  // Each thread counts the entries of its stretch of the words in each
  // bucket, and their bytes...
  std::vector<std::vector<std::uint32_t>> next(threads);
  std::vector<std::vector<std::uint64_t>> bucket_bytes(threads);
  const auto stretch = [&](std::size_t t) { return taken_ * t / threads; };
  RunOnThreads(threads, [&](std::size_t t) {
    next[t].assign(kBuckets, 0);
    bucket_bytes[t].assign(kBuckets, 0);
    ForEachKept(stretch(t), stretch(t + 1), [&](std::size_t i) {
      const std::string_view w = list[i];
      const std::size_t b = BucketOf(KeyPrefix(w));
      ++next[t][b];
      bucket_bytes[t][b] += w.size();
    });
  });
  // ...which tells where it writes each: the bucket's entries lie in list
  // order, the first threads' first.
  const std::vector<std::size_t> starts = SpreadBuckets(next);
  std::vector<std::size_t> bytes(kBuckets, 0);
  for (std::size_t t = 0; t < threads; ++t) {
    for (std::size_t b = 0; b < kBuckets; ++b) bytes[b] += bucket_bytes[t][b];
  }
  bucket_bytes.clear();
  const std::size_t n = starts[kBuckets];
  BigArray<KeyEntry> entries(n);
  RunOnThreads(threads, [&](std::size_t t) {
    std::uint32_t* const at = next[t].data();
    ForEachKept(stretch(t), stretch(t + 1), [&](std::size_t i) {
      const std::uint64_t prefix = KeyPrefix(list[i]);
      entries[at[BucketOf(prefix)]++] = {prefix, static_cast<std::uint32_t>(i), 1};
    });
  });
  next.clear();
  // Then each thread sorts a stretch of whole buckets, of about as many
  // entries, and finds how many words and bytes its runs of equal keys
  // make...
  std::vector<std::size_t> first_bucket(threads + 1, kBuckets);
  for (std::size_t t = 0, b = 0; t < threads; ++t) {
    while (starts[b] < n * t / threads) ++b;
    first_bucket[t] = b;
  }
  std::vector<std::size_t> words_before(threads + 1, 0), bytes_before(threads + 1, 0);
  RunOnThreads(threads, [&](std::size_t t) {
    std::vector<KeyEntry> scratch;
    std::size_t stretch_words = 0, stretch_bytes = 0;
    for (std::size_t b = first_bucket[t]; b < first_bucket[t + 1]; ++b) {
      KeyEntry* const bucket = entries.begin() + starts[b];
      const std::size_t size = starts[b + 1] - starts[b];
      SortBucket(bucket, size, scratch, before);
      stretch_words += size;
      stretch_bytes += bytes[b];
      for (std::size_t e = 1; e < size; ++e) {
        if (!Repeats(bucket, e)) continue;
        --stretch_words;
        stretch_bytes -= list[bucket[e].position].size();
      }
    }
    words_before[t + 1] = stretch_words;
    bytes_before[t + 1] = stretch_bytes;
  });
  for (std::size_t t = 0; t < threads; ++t) {
    words_before[t + 1] += words_before[t];
    bytes_before[t + 1] += bytes_before[t];
  }
  // ...so that all write their words straight into the ordered list, side
  // by side. Gathered apart and joined after, every thread but one would
  // wait while the join met the joined list's fresh memory. The counts are
  // zeroed as the vector grows, on one thread: each thread first makes its
  // own share of their fresh memory present.
  const std::size_t words = words_before[threads];
  out.words.ResizeToFill(words, bytes_before[threads]);
  memory::ReserveHuge(out.counts, words);
  RunOnThreads(threads, [&](std::size_t t) {
    memory::Populate(out.counts.data() + words_before[t],
                     (words_before[t + 1] - words_before[t]) * sizeof(std::uint32_t));
  });
  out.counts.resize(words);
  RunOnThreads(threads, [&](std::size_t t) {
    PackedStrings::Filler filler =
        out.words.StretchFiller(words_before[t], bytes_before[t], bytes_before[t + 1]);
    const std::size_t begin = starts[first_bucket[t]], end = starts[first_bucket[t + 1]];
    Gather(entries.begin() + begin, end - begin, filler, out.counts.data() + words_before[t]);
  });
  return out;
}

}  // namespace words::internal
