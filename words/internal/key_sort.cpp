#include "words/internal/key_sort.h"

#include <cstring>
#include <utility>

#include "memory/big_buffer.h"
#include "pacing/threads.h"

namespace words::internal {

using pacing::RunOnThreads;

std::vector<std::size_t> SpreadBuckets(std::vector<std::vector<std::uint32_t>>& counts) {
  std::vector<std::size_t> starts(kBuckets + 1, 0);
  for (std::size_t b = 0; b < kBuckets; ++b) {
    std::size_t at = starts[b];
    for (std::vector<std::uint32_t>& thread : counts) {
      const std::size_t count = thread[b];
      thread[b] = static_cast<std::uint32_t>(at);
      at += count;
    }
    starts[b + 1] = at;
  }
  return starts;
}

void RadixSortByPrefix(KeyEntry* entries, KeyEntry* scratch, std::size_t n, int bytes) {
  std::size_t counts[8][256] = {};
  for (std::size_t i = 0; i < n; ++i) {
    for (int d = 0; d < bytes; ++d) ++counts[d][(entries[i].prefix >> (8 * d)) & 0xFF];
  }
  KeyEntry* from = entries;
  KeyEntry* to = scratch;
  for (int d = 0; d < bytes; ++d) {
    if (counts[d][(from[0].prefix >> (8 * d)) & 0xFF] == n) continue;  // one value: no move
    std::size_t next[256];
    for (std::size_t v = 0, sum = 0; v < 256; ++v) {
      next[v] = sum;
      sum += counts[d][v];
    }
    for (std::size_t i = 0; i < n; ++i) to[next[(from[i].prefix >> (8 * d)) & 0xFF]++] = from[i];
    std::swap(from, to);
  }
  if (from != entries) std::memcpy(entries, from, n * sizeof(KeyEntry));
}

namespace {

// The word a record position names in `keys`.
struct RecordWord {
  const WordRecords* records;
  std::string_view operator()(std::uint32_t position) const { return records->At(position); }
};

// The (prefix, position, count) entries of the words of `keys`, which are
// distinct, in ascending key order.
//
// Comparing the words themselves would fetch two words from all over a long
// list at every step. Each word's key prefix is therefore taken in the order
// the words are stored and the entries are sorted by them, a bucket at a
// time. Each entry carries its word's count, taken as the entries are made,
// so that the counts are sorted with the words. The set's table goes first
// (DropTable): on a machine whose fresh memory is dear, the entries then
// take its pages while they are still present.
BigArray<KeyEntry> SortedEntries(KeySet& keys) {
  const WordRecords& records = keys.Records();
  const std::size_t n = keys.size();
  // The keys added more than once, in the order of the records: each walk
  // over the records meets them in that order.
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> repeats = keys.Repeats();
  keys.DropTable();
  BigArray<KeyEntry> entries(n);
  std::size_t next_repeat = 0;
  const auto count_of = [&](std::uint32_t position) -> std::uint32_t {
    if (next_repeat == repeats.size() || repeats[next_repeat].first != position) return 1;
    return 1 + repeats[next_repeat++].second;
  };
  const RecordWord word{&records};
  const auto less = [&word](const KeyEntry& a, const KeyEntry& b) {
    return EntryBefore(a, word, b, word);
  };
  if (n < kBuckets) {
    std::size_t i = 0;
    for (std::uint32_t p = 0; p != records.end(); p = records.Next(p))
      entries[i++] = {KeyPrefix(records.At(p)), p, count_of(p)};
    std::sort(entries.begin(), entries.end(), less);
  } else {
    // Prefixes are cheap to take again, cheaper than a second array of them.
    std::vector<std::vector<std::uint32_t>> next(1, std::vector<std::uint32_t>(kBuckets, 0));
    for (std::uint32_t p = 0; p != records.end(); p = records.Next(p))
      ++next[0][BucketOf(KeyPrefix(records.At(p)))];
    const std::vector<std::size_t> starts = SpreadBuckets(next);
    std::size_t largest = 0;
    for (std::size_t b = 0; b < kBuckets; ++b)
      largest = std::max(largest, starts[b + 1] - starts[b]);
    std::uint32_t* const at = next[0].data();
    for (std::uint32_t p = 0; p != records.end(); p = records.Next(p)) {
      const std::uint64_t prefix = KeyPrefix(records.At(p));
      entries[at[BucketOf(prefix)]++] = {prefix, p, count_of(p)};
    }
    std::vector<KeyEntry> scratch(largest);
    for (std::size_t b = 0; b < kBuckets; ++b)
      SortBucket(entries.begin() + starts[b], starts[b + 1] - starts[b], scratch, less);
  }
  return entries;
}

// A stretch of one part's sorted entries: [begin, end) of `entries`, whose
// positions name records of `keys`.
struct SortedStretch {
  const KeySet* keys;
  const KeyEntry* begin;
  const KeyEntry* end;
};

// Whether entry `a` of the key set `ka` sorts before entry `b` of `kb`.
bool EntryBefore(const KeyEntry& a, const KeySet& ka, const KeyEntry& b, const KeySet& kb) {
  return EntryBefore(a, RecordWord{&ka.Records()}, b, RecordWord{&kb.Records()});
}

// Appends to `out` the words of `stretches`, merged in key order: no key
// stands in two of them. Each stretch's words are fetched a few ahead.
void GatherMerged(std::vector<SortedStretch> stretches, OrderedWords& out) {
  std::erase_if(stretches, [](const SortedStretch& s) { return s.begin == s.end; });
  while (!stretches.empty()) {
    std::size_t least = 0;
    for (std::size_t k = 1; k < stretches.size(); ++k) {
      if (EntryBefore(*stretches[k].begin, *stretches[k].keys, *stretches[least].begin,
                      *stretches[least].keys))
        least = k;
    }
    SortedStretch& s = stretches[least];
    const WordRecords& records = s.keys->Records();
    if (static_cast<std::size_t>(s.end - s.begin) > kAhead)
      records.Prefetch(s.begin[kAhead].position);
    out.words.PushBack(records.At(s.begin->position));
    out.counts.push_back(s.begin->count);
    if (++s.begin == s.end) stretches.erase(stretches.begin() + static_cast<std::ptrdiff_t>(least));
  }
}

}  // namespace

OrderedWords SortDistinctKeys(KeySet& keys) {
  const WordRecords& records = keys.Records();
  const BigArray<KeyEntry> entries = SortedEntries(keys);
  const std::size_t n = entries.size();
  // The words are gathered from all over the records, each fetched a few
  // words ahead.
  OrderedWords out;
  out.words.Reserve(n, records.word_bytes());
  memory::ReserveHuge(out.counts, n);
  OneStrideAhead(
      n,
      [&](std::size_t i) {
        records.Prefetch(entries[i].position);
        return Nothing{};
      },
      [&](std::size_t i, Nothing) {
        out.words.PushBack(records.At(entries[i].position));
        out.counts.push_back(entries[i].count);
      });
  return out;
}

// Each part is sorted on a thread of its own. The merged list is then cut by
// key into one stretch for each part, each gathered on a thread of its own,
// and the stretches joined.
OrderedWords SortDistinctKeys(std::vector<KeySet>& parts) {
  const std::size_t count = parts.size();
  std::vector<BigArray<KeyEntry>> sorted(count);
  RunOnThreads(count, [&](std::size_t k) { sorted[k] = SortedEntries(parts[k]); });
  std::size_t n = 0, bytes = 0;
  for (const KeySet& part : parts) {
    n += part.size();
    bytes += part.Records().word_bytes();
  }
  // The cuts lie at keys that cut the first part evenly; the parts hold keys
  // picked by their hashes, so every part is cut about evenly too.
  // cut[j][k]: where stretch j of part k begins.
  std::vector<std::vector<const KeyEntry*>> cut(count + 1, std::vector<const KeyEntry*>(count));
  for (std::size_t k = 0; k < count; ++k) {
    cut[0][k] = sorted[k].begin();
    cut[count][k] = sorted[k].end();
  }
  for (std::size_t j = 1; j < count; ++j) {
    if (sorted[0].size() == 0) {
      // Nothing to cut by: all in the first stretch.
      cut[j] = cut[count];
      continue;
    }
    const KeyEntry& at = sorted[0][sorted[0].size() * j / count];
    cut[j][0] = &at;
    for (std::size_t k = 1; k < count; ++k) {
      cut[j][k] = std::lower_bound(sorted[k].begin(), sorted[k].end(), at,
                                   [&](const KeyEntry& e, const KeyEntry& key) {
                                     return EntryBefore(e, parts[k], key, parts[0]);
                                   });
    }
  }
  std::vector<OrderedWords> stretches(count);
  RunOnThreads(count, [&](std::size_t j) {
    std::vector<SortedStretch> merged;
    std::size_t words = 0;
    for (std::size_t k = 0; k < count; ++k) {
      merged.push_back({&parts[k], cut[j][k], cut[j + 1][k]});
      words += static_cast<std::size_t>(cut[j + 1][k] - cut[j][k]);
    }
    OrderedWords& out = stretches[j];
    // The first stretch gets room for all, the others are appended to it.
    if (j == 0) {
      out.words.Reserve(n, bytes);
      memory::ReserveHuge(out.counts, n);
    } else {
      out.words.Reserve(words, bytes * words / std::max<std::size_t>(n, 1) + 64 * 1024);
      memory::ReserveHuge(out.counts, words);
    }
    GatherMerged(std::move(merged), out);
  });
  OrderedWords out = std::move(stretches[0]);
  for (std::size_t j = 1; j < count; ++j) {
    out.words.AppendAndEmpty(std::move(stretches[j].words));
    out.counts.insert(out.counts.end(), stretches[j].counts.begin(), stretches[j].counts.end());
    stretches[j] = OrderedWords();
  }
  return out;
}

}  // namespace words::internal
