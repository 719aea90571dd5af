// Sorting keys by entries that stand for them: each word is named by an
// entry of its key's first eight bytes (KeyPrefix) and its place, entries
// are spread by the prefixes' top two bytes into buckets that fit the cache,
// and each bucket is sorted by radix on the other six bytes; only words
// whose prefixes are equal are compared in full. Only words/, its tests,
// benchmarks and fuzzers include this.
//
// SortDistinctKeys orders the words of key sets (key_set.h), on one thread
// or, for sets split among parts, on a thread a part; the whole-list sort
// (whole_list_sort.h) uses the same entries, comparator, spread and bucket
// sort on the word list itself.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "words/internal/key_set.h"
#include "words/internal/keys.h"
#include "words/internal/tuning.h"
#include "words/ordering.h"
#include "words/word_rules.h"

namespace words::internal {

struct KeyEntry {
  std::uint64_t prefix;    // KeyPrefix of the word
  std::uint32_t position;  // of its record, or its place in a list
  std::uint32_t count;     // how many times its key was added
};

// The order of entries: whether entry `a`, whose word word_a(a.position)
// gives, sorts before entry `b`, whose word word_b(b.position) gives. By the
// prefixes, and where those are equal by the keys in full; with kByPlace,
// entries of equal keys then by position, so that the topmost comes first.
template <bool kByPlace = false, class WordA, class WordB>
inline bool EntryBefore(const KeyEntry& a, const WordA& word_a, const KeyEntry& b,
                        const WordB& word_b) {
  if (a.prefix != b.prefix) return a.prefix < b.prefix;
  const int order = CompareKeys(word_a(a.position), word_b(b.position));
  if constexpr (kByPlace) {
    return order != 0 ? order < 0 : a.position < b.position;
  } else {
    return order < 0;
  }
}

// Long lists of entries are sorted a bucket at a time, by the top two bytes
// of their prefixes: a bucket fits the cache.
inline constexpr int kBucketShift = 48;
inline constexpr std::size_t kBuckets = std::size_t{1} << (64 - kBucketShift);

inline std::size_t BucketOf(std::uint64_t prefix) { return prefix >> kBucketShift; }

// The spread of entries into buckets by threads side by side: counts[t][b]
// holds how many entries thread t has for bucket b, and becomes where thread
// t writes the first of them; a bucket's entries lie in thread order, the
// first thread's first. Answers where each of the kBuckets buckets starts,
// and where the last ends.
std::vector<std::size_t> SpreadBuckets(std::vector<std::vector<std::uint32_t>>& counts);

// Sorts `entries` by prefix, a byte at a time from the lowest up to the
// `bytes` lowest bytes (the higher ones being equal), through `scratch`,
// which has room for as many. Entries with equal prefixes are left in the
// order they came.
void RadixSortByPrefix(KeyEntry* entries, KeyEntry* scratch, std::size_t n, int bytes);

// Sorts the `size` entries of a bucket, whose prefixes agree in their top
// two bytes, by `less`: by radix on the other six through `scratch`, which
// grows to what it needs, and each run of equal prefixes by `less` itself.
template <class Less>
void SortBucket(KeyEntry* bucket, std::size_t size, std::vector<KeyEntry>& scratch,
                const Less& less) {
  if (size < kRadixFrom) {
    std::sort(bucket, bucket + size, less);
    return;
  }
  if (scratch.size() < size) scratch.resize(size);
  RadixSortByPrefix(bucket, scratch.data(), size, kBucketShift / 8);
  for (std::size_t run = 0, i = 1; i <= size; ++i) {
    if (i == size || bucket[i].prefix != bucket[run].prefix) {
      if (i - run > 1) std::sort(bucket + run, bucket + i, less);
      run = i;
    }
  }
}

// The words of `keys`, which are distinct, in ascending key order, with
// their counts. Gives back the set's table first (KeySet::DropTable).
OrderedWords SortDistinctKeys(KeySet& keys);

// The words of `parts`, whose keys are distinct across all of them, in
// ascending key order with their counts, on a thread for each part.
OrderedWords SortDistinctKeys(std::vector<KeySet>& parts);

}  // namespace words::internal
