#include "words/word_lists.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "memory/big_buffer.h"
#include "pacing/rest.h"
#include "words/word_keys.h"

namespace words {
namespace {

using internal::FetchAhead;
using internal::Fold;
using internal::HashKey;
using internal::Load8;
using internal::LoadPartial;

constexpr std::array<bool, 256> MakeSeparatorTable() {
  std::array<bool, 256> table{};
  for (unsigned char c : std::string_view("\n\r!\"$%'()*+,-./:;?\x92")) table[c] = true;
  for (unsigned char c = '0'; c <= '9'; ++c) table[c] = true;
  return table;
}
constexpr std::array<bool, 256> kSeparator = MakeSeparatorTable();

constexpr std::array<bool, 256> MakeDelimiterTable() {
  std::array<bool, 256> table = kSeparator;
  table[' '] = true;
  return table;
}
constexpr std::array<bool, 256> kDelimiter = MakeDelimiterTable();

// Whether `a` and `b` have the same key: what the key tables ask for every
// word, so it folds eight bytes at a time in place, without ordering them.
inline bool SameKey(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (b.size() != n) return false;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    if (Fold(Load8(a.data() + i)) != Fold(Load8(b.data() + i))) return false;
  }
  return i == n || Fold(LoadPartial(a.data() + i, n - i)) == Fold(LoadPartial(b.data() + i, n - i));
}

// The ordering's large tables lie on huge pages from a few megabytes up.
using memory::BigArray;

// How far ahead the loops over long lists fetch: enough loads in flight to
// hide the memory's latency, few enough to stay in the cache. It pays once the
// key set outgrows the caches (millions of distinct words, about a fifth of
// the time); on lists of few distinct words it neither helps nor hurts.
constexpr std::size_t kAhead = 16;

// Calls take(i, hash) for i = 0 .. n - 1, `hash` being the key hash of
// word(i), after calling fetch(hash) kAhead words ahead: a long list's slots
// lie all over a table far larger than the caches, and each one is on its
// way by the time its word comes.
template <class Word, class Fetch, class Take>
void WithHashesAhead(std::size_t n, const Word& word, const Fetch& fetch, const Take& take) {
  std::uint64_t hashes[kAhead];
  const auto hash_ahead = [&](std::size_t i) {
    hashes[i % kAhead] = HashKey(word(i));
    fetch(hashes[i % kAhead]);
  };
  for (std::size_t i = 0; i < std::min(n, kAhead); ++i) hash_ahead(i);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t hash = hashes[i % kAhead];
    if (i + kAhead < n) hash_ahead(i + kAhead);
    take(i, hash);
  }
}

// a + b, or `most` where that is less: counts stop rather than wrap.
inline std::uint32_t AddUpTo(std::uint32_t a, std::uint32_t b, std::uint32_t most) {
  return b >= most - a ? most : a + b;
}

// Runs `work(k)` for k = 0 .. count - 1 at once: k = 0 on the calling
// thread, every other on a thread of its own, or on the calling thread after
// k = 0 when no thread can be started. Returns once all have ended, then
// rethrows the first exception any of them threw.
template <class Work>
void RunOnThreads(std::size_t count, const Work& work) {
  std::vector<std::exception_ptr> failures(count);
  const auto run = [&](std::size_t k) {
    try {
      work(k);
    } catch (...) {
      failures[k] = std::current_exception();
    }
  };
  {
    std::vector<std::size_t> left;  // those no thread could be started for
    std::vector<std::jthread> threads;
    threads.reserve(count);
    for (std::size_t k = 1; k < count; ++k) {
      try {
        threads.emplace_back(run, k);
      } catch (const std::system_error&) {
        left.push_back(k);
      }
    }
    if (count > 0) run(0);
    for (std::size_t k : left) run(k);
  }  // the threads are joined here
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

// Words back to back, each as a record: its length in four bytes, then its
// bytes, padded to a multiple of eight. A record is named by its position in
// units of eight bytes, so that a table slot leads to a word's length and
// bytes in one fetch (a PackedStrings item takes two: its end, then its bytes).
class WordRecords {
 public:
  // Positions fit 32 bits, one value kept free as a mark.
  static constexpr std::uint32_t kNoPosition = std::numeric_limits<std::uint32_t>::max();

  // Makes room for `words` words of `bytes` bytes in all, those held
  // included. Room that is never filled is mapped, not touched, and costs no
  // memory.
  void Reserve(std::size_t words, std::size_t bytes) {
    const std::size_t units = (bytes + 11 * words) / 8 + 1;
    if (units > units_.size()) Grow(units);
  }

  std::uint32_t Append(std::string_view word) {
    const std::size_t units = (4 + word.size() + 7) / 8;
    if (word.size() > std::numeric_limits<std::uint32_t>::max() || used_ + units > kNoPosition)
      throw std::length_error("too many distinct words");
    if (used_ + units > units_.size()) Grow(std::max(used_ + units, 2 * units_.size()));
    char* record = reinterpret_cast<char*>(&units_[used_]);
    const auto length = static_cast<std::uint32_t>(word.size());
    std::memcpy(record, &length, 4);
    std::memcpy(record + 4, word.data(), word.size());
    const auto position = static_cast<std::uint32_t>(used_);
    used_ += units;
    word_bytes_ += word.size();
    return position;
  }

  std::string_view At(std::uint32_t position) const {
    const char* record = reinterpret_cast<const char*>(&units_[position]);
    std::uint32_t length;
    std::memcpy(&length, record, 4);
    return std::string_view(record + 4, length);
  }
  // The position of the record after the one at `position`.
  std::uint32_t Next(std::uint32_t position) const {
    return position + static_cast<std::uint32_t>((4 + At(position).size() + 7) / 8);
  }
  std::uint32_t end() const { return static_cast<std::uint32_t>(used_); }
  // The words' bytes, without lengths and padding.
  std::size_t word_bytes() const { return word_bytes_; }

  void Prefetch(std::uint32_t position) const { FetchAhead(&units_[position]); }

 private:
  void Grow(std::size_t units) {
    BigArray<std::uint64_t> grown(units);
    if (used_ != 0) std::memcpy(grown.begin(), units_.begin(), used_ * 8);
    units_ = std::move(grown);
  }

  BigArray<std::uint64_t> units_;
  std::size_t used_ = 0;
  std::size_t word_bytes_ = 0;
};

// An open-addressing set of keys that keeps one word per key, the first one
// added, and counts how many times each key was added. Lookups hash the
// folded bytes in place, so no key string is ever built, and a hash match is
// checked against the set's own compact copy rather than against a word
// somewhere in a long list. Each set has cache lines of its own, so that
// threads filling sets side by side do not slow each other down.
class alignas(64) KeySet {
 public:
  KeySet() : slots_(kMinCapacity) { Clear(slots_); }

  // The keys of `list` whose hashes `in_part` takes. A word whose key came
  // earlier in the list is left out.
  template <class InPart>
  KeySet(const PackedStrings& list, std::size_t expected, const InPart& in_part) {
    const std::size_t n = list.size();
    if (n > kMaxWords) throw std::length_error("too many distinct words");
    std::size_t capacity = kMinCapacity;
    while (TooFull(expected, capacity)) capacity *= 2;
    slots_ = BigArray<Slot>(capacity);
    Clear(slots_);
    records_.Reserve(n, list.byte_size());
    WithHashesAhead(
        n, [&](std::size_t i) { return list[i]; },
        [&](std::uint64_t hash) {
          if (in_part(hash)) Prefetch(hash);
        },
        [&](std::size_t i, std::uint64_t hash) {
          if (in_part(hash)) Insert(list[i], hash);
        });
  }

  std::size_t size() const { return size_; }
  const WordRecords& Records() const { return records_; }

  // The keys added more than once: (record position, times added beyond the
  // first), in the order of the records.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> Repeats() const {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> repeats;
    if (repeats_.size() == 0) return repeats;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      if (repeats_[i] != 0) repeats.emplace_back(slots_[i].position, repeats_[i]);
    }
    std::sort(repeats.begin(), repeats.end());
    return repeats;
  }

  // Gives back the table and the counts beside it, once the set is complete
  // and its Repeats taken: the words stay, to be sorted and gathered, and
  // the memory given back is at hand, still present, for what the sort
  // makes next. Nothing may be added or looked up afterwards.
  void DropTable() {
    slots_ = BigArray<Slot>();
    repeats_ = BigArray<std::uint32_t>();
  }

  // Makes room for `words` words of `bytes` bytes in all, those held included.
  void Reserve(std::size_t words, std::size_t bytes) { records_.Reserve(words, bytes); }
  // Makes the table large enough for `keys` keys at once, rather than by
  // doubling as they come.
  void ReserveKeys(std::size_t keys) {
    std::size_t capacity = slots_.size();
    while (TooFull(std::min(keys, kMaxWords), capacity)) capacity *= 2;
    if (capacity != slots_.size()) Rehash(capacity);
  }

  // Adds `word` unless a word with its key is there, and counts the key
  // `times` times either way; answers whether it added the word.
  bool Insert(std::string_view word, std::uint64_t hash, std::uint32_t times = 1) {
    const std::size_t slot = Probe(word, hash);
    if (slots_[slot].position != kEmpty) {
      CountAgain(slot, times);
      return false;
    }
    if (size_ >= kMaxWords) throw std::length_error("too many distinct words");
    slots_[slot] = {static_cast<std::uint32_t>(hash), records_.Append(word)};
    ++size_;
    if (times > 1) CountAgain(slot, times - 1);
    if (TooFull(size_, slots_.size())) Rehash(slots_.size() * 2);
    return true;
  }

  bool Contains(std::string_view word, std::uint64_t hash) const {
    return size_ != 0 && slots_[Probe(word, hash)].position != kEmpty;
  }

  // Starts fetching the slot a later lookup of `hash` begins at.
  void Prefetch(std::uint64_t hash) const { FetchAhead(&slots_[Home(hash)]); }
  // Once that slot is in: starts fetching the word it holds, which the lookup
  // compares when the hashes match.
  void PrefetchMatch(std::uint64_t hash) const {
    const Slot& s = slots_[Home(hash)];
    if (s.hash == static_cast<std::uint32_t>(hash) && s.position != kEmpty)
      records_.Prefetch(s.position);
  }

 private:
  static constexpr std::uint32_t kEmpty = WordRecords::kNoPosition;
  // Slots keep the low 32 bits of each hash, which place an entry again in a
  // table of up to 2^32 slots.
  static constexpr std::size_t kMaxWords = std::size_t{1} << 31;
  static constexpr std::size_t kMinCapacity = 64;
  struct Slot {
    std::uint32_t hash;      // the low bits of the key's hash
    std::uint32_t position;  // of the word's record
  };

  // Counts a key met again in `slot`. The counts lie beside the slots, made
  // only once a key is met twice: a list whose words all differ, the
  // ordering's hardest case, spends nothing on them.
  void CountAgain(std::size_t slot, std::uint32_t times) {
    if (repeats_.size() == 0) [[unlikely]]
      MakeRepeats();
    // A count (one more than the repeats) stops at the largest uint32_t.
    repeats_[slot] = AddUpTo(repeats_[slot], times, std::numeric_limits<std::uint32_t>::max() - 1);
  }
  [[gnu::noinline]] void MakeRepeats() {
    repeats_ = BigArray<std::uint32_t>(slots_.size());
    std::memset(repeats_.begin(), 0, repeats_.size() * sizeof(std::uint32_t));
  }

  // Tables grow beyond seven tenths full. Fuller, linear probing runs long;
  // emptier, a table of many keys outgrows the caches sooner and takes more
  // time and memory to grow.
  static bool TooFull(std::size_t words, std::size_t capacity) { return words * 10 > capacity * 7; }
  static void Clear(const BigArray<Slot>& slots) {
    // Every byte 0xFF: every position kEmpty.
    std::memset(slots.begin(), 0xFF, slots.size() * sizeof(Slot));
  }
  std::size_t Home(std::uint64_t hash) const { return hash & (slots_.size() - 1); }

  // The slot holding `word`'s key, or the empty slot where it would go.
  std::size_t Probe(std::string_view word, std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    const auto short_hash = static_cast<std::uint32_t>(hash);
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      const Slot& s = slots_[slot];
      if (s.position == kEmpty) return slot;
      if (s.hash == short_hash && SameKey(records_.At(s.position), word)) return slot;
    }
  }

  // Doubling moves each entry to its slot or to that slot plus the old size,
  // so walking the old table in order writes the new one almost in order.
  [[gnu::noinline]] void Rehash(std::size_t capacity) {
    BigArray<Slot> old = std::exchange(slots_, BigArray<Slot>(capacity));
    Clear(slots_);
    BigArray<std::uint32_t> old_repeats;
    if (repeats_.size() != 0) {
      old_repeats = std::exchange(repeats_, BigArray<std::uint32_t>(capacity));
      std::memset(repeats_.begin(), 0, capacity * sizeof(std::uint32_t));
    }
    const std::size_t mask = capacity - 1;
    for (std::size_t i = 0; i < old.size(); ++i) {
      const Slot& s = old[i];
      if (s.position == kEmpty) continue;
      std::size_t slot = s.hash & mask;
      while (slots_[slot].position != kEmpty) slot = (slot + 1) & mask;
      slots_[slot] = s;
      if (old_repeats.size() != 0) repeats_[slot] = old_repeats[i];
    }
  }

  WordRecords records_;
  std::size_t size_ = 0;
  BigArray<Slot> slots_;
  BigArray<std::uint32_t> repeats_;  // beside slots_, or empty
};

// The first eight bytes of a word's key as a big-endian number, zero-padded.
// Where two words' prefixes differ, their keys sort as the prefixes do: the
// first differing byte decides, and a key that ends there (a zero of the
// padding) is the beginning of the other.
std::uint64_t KeyPrefix(std::string_view word) {
  const std::uint64_t x =
      word.size() >= 8 ? Load8(word.data()) : LoadPartial(word.data(), word.size());
  return __builtin_bswap64(Fold(x));
}

struct KeyEntry {
  std::uint64_t prefix;    // KeyPrefix of the word
  std::uint32_t position;  // of its record
  std::uint32_t count;     // how many times its key was added
};

// Sorts `entries` by prefix, a byte at a time from the lowest up to the
// `bytes` lowest bytes (the higher ones being equal), through `scratch`,
// which has room for as many. Entries with equal prefixes are left in the
// order they came.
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

// Long lists of entries are sorted a bucket at a time, by the top two bytes
// of their prefixes: a bucket fits the cache.
constexpr int kBucketShift = 48;
constexpr std::size_t kBuckets = std::size_t{1} << (64 - kBucketShift);

// Sorts the `size` entries of a bucket, whose prefixes agree in their top
// two bytes, by `less`: by radix on the other six through `scratch`, which
// grows to what it needs, and each run of equal prefixes by `less` itself.
template <class Less>
void SortBucket(KeyEntry* bucket, std::size_t size, std::vector<KeyEntry>& scratch,
                const Less& less) {
  if (size < 64) {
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

// The (prefix, position, count) entries of the words of `keys`, which are
// distinct, in ascending key order.
//
// Comparing the words themselves would fetch two words from all over a long
// list at every step. Each word's key prefix is therefore taken in the order
// the words are stored and (prefix, position) pairs are sorted: spread by the
// prefix's top two bytes into buckets that fit the cache, then each bucket
// sorted by radix on the other six. Only words whose prefixes are equal are
// compared in full. Each entry carries its word's count, taken as the
// entries are made, so that the counts are sorted with the words. The set's
// table goes first (DropTable): on a machine whose fresh memory is dear, the
// entries then take its pages while they are still present.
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
  const auto less = [&records](const KeyEntry& a, const KeyEntry& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return CompareKeys(records.At(a.position), records.At(b.position)) < 0;
  };
  if (n < kBuckets) {
    std::size_t i = 0;
    for (std::uint32_t p = 0; p != records.end(); p = records.Next(p))
      entries[i++] = {KeyPrefix(records.At(p)), p, count_of(p)};
    std::sort(entries.begin(), entries.end(), less);
  } else {
    // Prefixes are cheap to take again, cheaper than a second array of them.
    std::vector<std::size_t> starts(kBuckets + 1, 0);
    for (std::uint32_t p = 0; p != records.end(); p = records.Next(p))
      ++starts[(KeyPrefix(records.At(p)) >> kBucketShift) + 1];
    std::size_t largest = 0;
    for (std::size_t b = 0; b < kBuckets; ++b) {
      largest = std::max(largest, starts[b + 1]);
      starts[b + 1] += starts[b];
    }
    std::vector<std::size_t> next(starts.begin(), starts.end() - 1);
    for (std::uint32_t p = 0; p != records.end(); p = records.Next(p)) {
      const std::uint64_t prefix = KeyPrefix(records.At(p));
      entries[next[prefix >> kBucketShift]++] = {prefix, p, count_of(p)};
    }
    std::vector<KeyEntry> scratch(largest);
    for (std::size_t b = 0; b < kBuckets; ++b)
      SortBucket(entries.begin() + starts[b], starts[b + 1] - starts[b], scratch, less);
  }

  return entries;
}

// The words of `keys`, which are distinct, in ascending key order, with
// their counts.
OrderedWords SortDistinctKeys(KeySet& keys) {
  const WordRecords& records = keys.Records();
  const BigArray<KeyEntry> entries = SortedEntries(keys);
  const std::size_t n = entries.size();
  // The words are gathered from all over the records, each fetched a few
  // words ahead.
  OrderedWords out;
  out.words.Reserve(n, records.word_bytes());
  memory::ReserveHuge(out.counts, n);
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) records.Prefetch(entries[i + kAhead].position);
    out.words.PushBack(records.At(entries[i].position));
    out.counts.push_back(entries[i].count);
  }
  return out;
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
  if (a.prefix != b.prefix) return a.prefix < b.prefix;
  return CompareKeys(ka.Records().At(a.position), kb.Records().At(b.position)) < 0;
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

// The words of `parts`, whose keys are distinct across all of them, in
// ascending key order with their counts. Each part is sorted on a thread of
// its own. The merged list is then cut by key into one stretch for each
// part, each gathered on a thread of its own, and the stretches joined.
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

// The delimiters of 64 bytes, as DelimiterMaskPortable gives them, through
// SSE2 where the machine has it (all of x86-64). The SSE2 path scans prose
// about a fifth faster than the table (10 MB: 18.5 ms against 22.7 ms of CPU
// time in words_bench).
inline std::uint64_t BaselineBlockMask(const unsigned char* p) {
#if defined(__SSE2__)
  // The delimiters are 0x20 to 0x3B except "#" and "&", and LF, CR, "?", 0x92.
  const __m128i low = _mm_set1_epi8(0x20);
  const __m128i span = _mm_set1_epi8(0x3B - 0x20);
  std::uint64_t mask = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    const __m128i offset = _mm_sub_epi8(x, low);
    const __m128i in_span = _mm_cmpeq_epi8(_mm_min_epu8(offset, span), offset);
    const __m128i hash_or_amp =
        _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('#')), _mm_cmpeq_epi8(x, _mm_set1_epi8('&')));
    __m128i d = _mm_andnot_si128(hash_or_amp, in_span);
    d = _mm_or_si128(d, _mm_cmpeq_epi8(x, _mm_set1_epi8('\n')));
    d = _mm_or_si128(d, _mm_cmpeq_epi8(x, _mm_set1_epi8('\r')));
    d = _mm_or_si128(d, _mm_cmpeq_epi8(x, _mm_set1_epi8('?')));
    d = _mm_or_si128(d, _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(0x92))));
    mask |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(d)))
            << (16 * k);
  }
  return mask;
#else
  return internal::DelimiterMaskPortable(p);
#endif
}

#if defined(__x86_64__)
// The AVX2 scan tells a byte's class from its two halves, each looked up in
// a table of sixteen: bit g of high[h] is set when h is the g-th high half
// that any delimiter has, and bit g of low[l] when the byte with that high
// half and low half l is a delimiter. A byte is a delimiter when the two
// lookups share a bit. Built from kDelimiter, so that the scans cannot
// disagree on what a delimiter is.
struct HalfClasses {
  alignas(16) std::array<unsigned char, 16> high{};
  alignas(16) std::array<unsigned char, 16> low{};
};
constexpr HalfClasses MakeHalfClasses() {
  HalfClasses classes;
  int groups = 0;
  for (int high = 0; high < 16; ++high) {
    unsigned char bit = 0;
    for (int low = 0; low < 16; ++low) {
      if (!kDelimiter[high * 16 + low]) continue;
      if (bit == 0) {
        if (groups == 8) throw std::logic_error("more than eight high halves");
        bit = static_cast<unsigned char>(1 << groups++);
      }
      classes.low[low] |= bit;
    }
    classes.high[high] = bit;
  }
  return classes;
}
constexpr HalfClasses kHalfClasses = MakeHalfClasses();

// The AVX2 block mask, as a callable for ScanForWords: a struct, so that its
// operator carries the target that inlining it needs.
struct Avx2Mask {
  [[gnu::target("avx2")]] std::uint64_t operator()(const unsigned char* p) const {
    const __m256i high_class = _mm256_broadcastsi128_si256(
        _mm_load_si128(reinterpret_cast<const __m128i*>(kHalfClasses.high.data())));
    const __m256i low_class = _mm256_broadcastsi128_si256(
        _mm_load_si128(reinterpret_cast<const __m128i*>(kHalfClasses.low.data())));
    const __m256i low_half = _mm256_set1_epi8(0x0F);
    std::uint64_t word_bytes = 0;
    for (int k = 0; k < 2; ++k) {
      const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
      const __m256i high = _mm256_and_si256(_mm256_srli_epi16(x, 4), low_half);
      const __m256i low = _mm256_and_si256(x, low_half);
      const __m256i shared = _mm256_and_si256(_mm256_shuffle_epi8(high_class, high),
                                              _mm256_shuffle_epi8(low_class, low));
      const __m256i none = _mm256_cmpeq_epi8(shared, _mm256_setzero_si256());
      word_bytes |=
          static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(none)))
          << (32 * k);
    }
    return ~word_bytes;
  }
};
#endif

// Bit i set when byte i of the 64 at p is a delimiter, as `block_mask` tells
// it for 64 bytes; past `available` bytes every bit is set, as if the text
// went on with blanks.
template <class BlockMask>
[[gnu::always_inline]] inline std::uint64_t DelimiterMask64(const unsigned char* p,
                                                            std::size_t available,
                                                            BlockMask block_mask) {
  if (available < 64) [[unlikely]] {
    unsigned char padded[64];
    std::memset(padded, ' ', sizeof padded);
    if (available != 0) std::memcpy(padded, p, available);  // p may be null then
    return block_mask(padded);
  }
  return block_mask(p);
}

// AppendPositions looks at this many bits without a branch.
constexpr std::size_t kUnconditionalPositions = 4;

// Appends `base` plus the index of each set bit of `bits` to positions from
// `count` on, lowest first, and adds their number to `count`. It writes one
// position past those, so `positions` needs room for one more. A block of
// prose rarely holds more than four starts or ends of listed words; up to
// four are found without a branch, and the loop below, whose trip count no
// predictor could foresee, is then not entered.
inline void AppendPositions(std::uint64_t bits, std::size_t base, std::size_t* positions,
                            std::size_t& count) {
  for (std::size_t k = 0; k < kUnconditionalPositions; ++k) {
    positions[count] = base + static_cast<std::size_t>(std::countr_zero(bits));
    count += bits != 0;
    bits &= bits - 1;
  }
  if (bits != 0) [[unlikely]] {
    for (; bits != 0; bits &= bits - 1)
      positions[count++] = base + static_cast<std::size_t>(std::countr_zero(bits));
  }
}

}  // namespace

namespace internal {

std::uint64_t DelimiterMaskPortable(const unsigned char* p) {
  std::uint64_t mask = 0;
  for (int i = 0; i < 64; ++i) mask |= static_cast<std::uint64_t>(kDelimiter[p[i]]) << i;
  return mask;
}

#if defined(__SSE2__)
std::uint64_t DelimiterMaskSse2(const unsigned char* p) { return BaselineBlockMask(p); }
#endif

#if defined(__x86_64__)
[[gnu::target("avx2")]] std::uint64_t DelimiterMaskAvx2(const unsigned char* p) {
  return Avx2Mask()(p);
}
#endif

}  // namespace internal

bool IsSeparator(unsigned char byte) { return kSeparator[byte]; }

namespace {

// IsolateWords, with `block_mask` to find the delimiters of 64 bytes. Inlined
// into each of its callers, so that each compiles it for the instructions it
// may use.
template <class BlockMask>
[[gnu::always_inline]] inline void ScanForWords(std::string_view text, PackedStrings& out,
                                                BlockMask block_mask) {
  // No list can need more than this: each word listed takes kMinWordLength
  // bytes and a delimiter. Large buffers are mapped, not touched, so the
  // unused part costs no memory.
  out.ReserveInterned(out.size() + text.size() / (kMinWordLength + 1) + 1,
                      out.byte_size() + text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  // The scan looks at 64 bytes at a time as bits, 1 for a word byte, and
  // finds with shifts and masks where the listed words start and end: a word
  // of kMinWordLength bytes or more starts at byte i when byte i - 1 is no
  // word byte and the kMinWordLength bytes from i are, and ends before byte
  // i when byte i is no word byte and the kMinWordLength bytes before it
  // are. Nothing in it branches on a word's length, which no branch
  // predictor foresees in prose. A block's bits are seen beside the next
  // block's and the previous one's, so that words across blocks are found
  // too; past the text's end every byte counts as a blank, which ends a last
  // word there.
  static_assert(kMinWordLength >= 1 && kMinWordLength < 64);
  constexpr std::size_t kChunk = 16;  // blocks whose words go to the list together
  constexpr std::size_t kMostPerBlock = 64 / (kMinWordLength + 1) + 1;
  constexpr std::size_t kMost = kChunk * kMostPerBlock;
  std::size_t starts[1 + kMost + 1];  // one carried over, and AppendPositions' one more
  std::size_t ends[kMost + 1];
  std::string_view words[kMost];
  std::size_t started = 0;  // starts found whose words have not yet been listed
  std::uint64_t before = 0;
  std::uint64_t bits = ~DelimiterMask64(p, n, block_mask);
  // The block at the text's end is looked at even when empty: a word that
  // runs to the end of a text of whole blocks ends in it.
  for (std::size_t base = 0; base <= n;) {
    std::size_t ended = 0;
    for (std::size_t b = 0; b < kChunk && base <= n; ++b, base += 64) {
      const std::uint64_t after =
          base + 64 <= n ? ~DelimiterMask64(p + base + 64, n - base - 64, block_mask) : 0;
      std::uint64_t long_run = bits;  // bit i: the kMinWordLength bytes from i are word bytes
      for (std::size_t k = 1; k < kMinWordLength; ++k)
        long_run &= (bits >> k) | (after << (64 - k));
      std::uint64_t long_ends = ~bits;  // bit i: a listed word ends before byte i
      for (std::size_t k = 1; k <= kMinWordLength; ++k)
        long_ends &= (bits << k) | (before >> (64 - k));
      const std::uint64_t long_starts = long_run & ~((bits << 1) | (before >> 63));
      AppendPositions(long_starts, base, starts, started);
      AppendPositions(long_ends, base, ends, ended);
      before = bits;
      bits = after;
    }
    // Starts and ends alternate: the k-th end found ends the k-th start.
    for (std::size_t k = 0; k < ended; ++k)
      words[k] = std::string_view(text.data() + starts[k], ends[k] - starts[k]);
    out.PushBackInterned(text, words, ended);
    // A word running on past the chunk keeps its start for the next.
    if (started > ended) starts[0] = starts[ended];
    started -= ended;
  }
}

}  // namespace

namespace internal {

void IsolateWordsBaseline(std::string_view text, PackedStrings& out) {
  ScanForWords(text, out, [](const unsigned char* p) { return BaselineBlockMask(p); });
}

#if defined(__x86_64__)
// Flattened: the AVX2 block mask is inlined here, where AVX2 may be used,
// and so are the scan's bit counts, as BMI1's and BMI2's single instructions.
[[gnu::target("avx2,bmi,bmi2"), gnu::flatten]] void IsolateWordsAvx2(std::string_view text,
                                                                     PackedStrings& out) {
  ScanForWords(text, out, Avx2Mask());
}

bool ScanWithAvx2() {
  static const bool available = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                                __builtin_cpu_supports("bmi2");
  return available;
}
#endif

}  // namespace internal

void IsolateWords(std::string_view text, PackedStrings& out) {
#if defined(__x86_64__)
  if (internal::ScanWithAvx2()) return internal::IsolateWordsAvx2(text, out);
#endif
  internal::IsolateWordsBaseline(text, out);
}

namespace {

// Places between words, where a text may be cut without cutting a word: just
// after a delimiter, or at a bound. OnToWordBreak moves `at` on to the next
// such place, stopping at `limit`; a text's start is one too.
// BackToWordBreak moves it back, stopping at `limit`.
std::size_t OnToWordBreak(std::string_view text, std::size_t at, std::size_t limit) {
  while (at > 0 && at < limit && !kDelimiter[static_cast<unsigned char>(text[at - 1])]) ++at;
  return at;
}
std::size_t BackToWordBreak(std::string_view text, std::size_t at, std::size_t limit) {
  while (at > limit && !kDelimiter[static_cast<unsigned char>(text[at - 1])]) --at;
  return at;
}

}  // namespace

std::size_t IsolateWordsPiece(std::string_view text, std::size_t from, std::size_t piece_bytes,
                              PackedStrings& out) {
  const std::size_t end = OnToWordBreak(
      text, std::min(text.size(), from + std::max<std::size_t>(piece_bytes, 1)), text.size());
  IsolateWords(text.substr(from, end - from), out);
  return end;
}

std::vector<std::size_t> CutPositions(std::string_view text, std::size_t count) {
  count = std::max<std::size_t>(count, 1);
  std::vector<std::size_t> cuts;
  for (std::size_t k = 1; k < count; ++k) {
    // k * size / count without overflow: the size fits in 63 bits, k in a few.
    cuts.push_back(
        static_cast<std::size_t>(static_cast<unsigned __int128>(text.size()) * k / count));
  }
  cuts.push_back(text.size());
  return cuts;
}

std::size_t IsolationPieces(std::size_t bytes, std::size_t cores) {
  return std::max<std::size_t>(1,
                               std::min(cores, std::max<std::size_t>(2, bytes / kBytesPerPiece)));
}

void IsolateWordsInPieces(std::string_view text, const std::vector<std::size_t>& cuts,
                          std::size_t progress_bytes, std::atomic<std::size_t>& done,
                          PackedStrings& out) {
  // Where each piece ends: just after a delimiter, or at the text's end.
  std::vector<std::size_t> ends;
  for (std::size_t cut : cuts) {
    const std::size_t end = std::min(std::max(cut, ends.empty() ? 0 : ends.back()), text.size());
    ends.push_back(OnToWordBreak(text, end, text.size()));
  }
  if (ends.empty() || ends.back() != text.size()) ends.push_back(text.size());

  // No piece can list more than its bytes, nor more words than a sixth of
  // them plus one: room for all of it is mapped now and touched only as the
  // words come (for their bytes only if they mostly differ), so that the
  // first piece's words and the others' appended later are never moved.
  out.ReserveInterned(out.size() + text.size() / (kMinWordLength + 1) + ends.size(),
                      out.byte_size() + text.size());

  // The pieces are taken two by two, each pair as one stretch that two
  // threads list from either end at once, a step of about `progress_bytes`
  // at a time, until they meet. Cores are not alike: on a virtual machine one
  // ran up to a third slower while the other was busy. Meeting wherever they
  // meet, the faster thread takes on more of the stretch instead of waiting
  // for the slower one at the end. The thread from the start lists into
  // `out` (the first stretch's) or a list of its own, the thread from the end
  // into a list of its own, step after step; that list's steps are appended
  // last first. A piece left over, of an odd count, is a stretch of its own
  // with only the thread from its start.
  const std::size_t threads = ends.size();
  struct Stretch {
    std::size_t bytes = 0;  // all of the stretch
    std::mutex taking;
    std::size_t front = 0;  // [front, back) is not taken yet; both lie just
    std::size_t back = 0;   // after a delimiter, or at the stretch's ends
    PackedStrings from_front;
    PackedStrings from_back;
    std::vector<std::size_t> back_steps;  // where each step starts in from_back
  };
  std::vector<Stretch> stretches((threads + 1) / 2);
  for (std::size_t j = 0; j < stretches.size(); ++j) {
    stretches[j].front = j == 0 ? 0 : ends[2 * j - 1];
    stretches[j].back = ends[std::min(2 * j + 1, threads - 1)];
    stretches[j].bytes = stretches[j].back - stretches[j].front;
  }
  const std::size_t step_bytes = std::max<std::size_t>(progress_bytes, 1);
  RunOnThreads(threads, [&](std::size_t k) {
    Stretch& s = stretches[k / 2];
    const bool from_end = k % 2 == 1;
    PackedStrings& list = from_end ? s.from_back : k == 0 ? out : s.from_front;
    if (k != 0) list.ReserveInterned(s.bytes / (kMinWordLength + 1) + 1, s.bytes);
    for (;;) {
      std::size_t from = 0, to = 0;
      {
        const std::lock_guard lock(s.taking);
        if (s.front == s.back) return;
        if (from_end) {
          to = s.back;
          from = BackToWordBreak(text, s.back - std::min(step_bytes, s.back - s.front), s.front);
          s.back = from;
        } else {
          from = s.front;
          to = OnToWordBreak(text, s.front + std::min(step_bytes, s.back - s.front), s.back);
          s.front = to;
        }
      }
      if (from_end) s.back_steps.push_back(list.size());
      IsolateWords(text.substr(from, to - from), list);
      done.fetch_add(to - from, std::memory_order_relaxed);
      // A long text keeps every core busy for seconds.
      pacing::RestIfDue();
    }
  });
  // Each list kept its own forms, most of them common to all. Those `out`
  // holds already are looked up before the join, on all the threads at once
  // (the lists no longer change), so that the joined list keeps them once,
  // not once a piece, and the ordering tallies and sorts no more forms on
  // many cores than on one.
  std::vector<PackedStrings*> others;
  for (std::size_t j = 0; j < stretches.size(); ++j) {
    if (j != 0) others.push_back(&stretches[j].from_front);
    others.push_back(&stretches[j].from_back);
  }
  std::vector<std::vector<std::uint32_t>> known(others.size());
  // Blocks of a list's forms, (list, first form), each thread taking the
  // next block left.
  constexpr std::size_t kFormsAtATime = std::size_t{1} << 14;
  std::vector<std::pair<std::size_t, std::size_t>> blocks;
  for (std::size_t k = 0; k < others.size(); ++k) {
    // Lists of words that mostly differ keep no shared forms to look up.
    if (!out.SharesForms() || !others[k]->SharesForms()) continue;
    known[k].resize(others[k]->forms());
    for (std::size_t first = 0; first < others[k]->forms(); first += kFormsAtATime)
      blocks.emplace_back(k, first);
  }
  std::atomic<std::size_t> next_block{0};
  RunOnThreads(std::min(threads, blocks.size()), [&](std::size_t) {
    for (std::size_t b; (b = next_block.fetch_add(1)) < blocks.size();) {
      const auto [k, first] = blocks[b];
      const std::size_t last = std::min(others[k]->forms(), first + kFormsAtATime);
      out.KnownForms(*others[k], first, last, known[k].data() + first);
    }
  });
  for (std::size_t j = 0, k = 0; j < stretches.size(); ++j) {
    if (j != 0) out.AppendAndEmpty(std::move(stretches[j].from_front), std::move(known[k++]));
    out.AppendRunsLastFirstAndEmpty(std::move(stretches[j].from_back), stretches[j].back_steps,
                                    std::move(known[k++]));
  }
  // The whole text is listed: the index of its forms is not needed again.
  out.StopInterning();
}

PackedStrings IsolateWords(std::string_view text) {
  PackedStrings out;
  IsolateWords(text, out);
  return out;
}

std::string WordKey(std::string_view word) {
  std::string key(word);
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
  }
  return key;
}

int CompareKeys(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  std::size_t i = 0;
  std::uint64_t x = 0, y = 0;
  for (; i + 8 <= common; i += 8) {
    x = Fold(Load8(a.data() + i));
    y = Fold(Load8(b.data() + i));
    if (x != y) break;
  }
  if (i + 8 > common && i < common) {
    x = Fold(LoadPartial(a.data() + i, common - i));
    y = Fold(LoadPartial(b.data() + i, common - i));
  }
  if (i < common && x != y) {
    // Byte-swapped, the first differing byte is the most significant one.
    return __builtin_bswap64(x) < __builtin_bswap64(y) ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool NotInList(std::string_view word, const PackedStrings& list) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (SameKey(list[i], word)) return false;
  }
  return true;
}

namespace {

// Which part the key of a word with `hash` falls in: the number of
// `bounds` at or below the hash's high half. The high half places nothing in
// a table (the slots keep the low half), so each part's table fills evenly.
std::size_t PartOf(std::uint64_t hash, const std::vector<std::uint32_t>& bounds) {
  const auto high = static_cast<std::uint32_t>(hash >> 32);
  std::size_t part = 0;
  for (std::uint32_t bound : bounds) part += high >= bound;
  return part;
}

// Bounds that split the hashes evenly into `parts` parts.
std::vector<std::uint32_t> EvenBounds(std::size_t parts) {
  std::vector<std::uint32_t> bounds;
  for (std::size_t k = 1; k < parts; ++k)
    bounds.push_back(static_cast<std::uint32_t>((std::uint64_t{1} << 32) * k / parts));
  return bounds;
}

// How many words the split takes at a time: few enough that the picked
// words stay in the caches and their memory is reused, enough that starting
// the threads costs next to nothing (two starts for 128K words, a few
// milliseconds of work).
constexpr std::size_t kSplitWords = std::size_t{1} << 17;

// The keys of the ordered list, split by hash into parts that are taken in
// at once, a thread each, when the list is long: "Ordina " pressed again
// after millions of distinct words has them all to take in before any new
// word. Each thread hashes every word of the list and keeps those of its
// part; the hashing is the cheap half of the work, the table's slots all
// over memory the dear one.
class HeldKeys {
 public:
  HeldKeys() : sets_(1) {}
  HeldKeys(const PackedStrings& ordered, std::size_t parts)
      : bounds_(EvenBounds(ordered.size() >= kSplitWords ? parts : 1)), sets_(bounds_.size() + 1) {
    // A part's share of the keys, with room for the hashes falling
    // unevenly.
    const std::size_t expected =
        sets_.size() == 1 ? ordered.size() : ordered.size() / sets_.size() + ordered.size() / 64;
    RunOnThreads(sets_.size(), [&](std::size_t p) {
      sets_[p] =
          KeySet(ordered, expected, [&](std::uint64_t hash) { return PartOf(hash, bounds_) == p; });
    });
  }

  bool empty() const {
    return std::all_of(sets_.begin(), sets_.end(),
                       [](const KeySet& set) { return set.size() == 0; });
  }
  bool Contains(std::string_view word, std::uint64_t hash) const {
    return Part(hash).Contains(word, hash);
  }
  void Prefetch(std::uint64_t hash) const { Part(hash).Prefetch(hash); }
  void PrefetchMatch(std::uint64_t hash) const { Part(hash).PrefetchMatch(hash); }

 private:
  const KeySet& Part(std::uint64_t hash) const { return sets_[PartOf(hash, bounds_)]; }

  std::vector<std::uint32_t> bounds_;
  std::vector<KeySet> sets_;
};

// Calls take(i, word, hash) for each word i of [from, end) of `word_list`
// whose key `held` lacks, after calling fetch(hash) two strides ahead. On
// long lists the tables outgrow the caches: each word's slot in `held` (and
// whatever `fetch` asks for) is fetched two strides ahead, and one stride
// ahead the ordered list's word in the slot, so that all these loads overlap
// instead of queueing.
template <class Fetch, class Take>
void WithHeldLookedUpAhead(const HeldKeys& held, const PackedStrings& word_list, std::size_t from,
                           std::size_t end, const Fetch& fetch, const Take& take) {
  std::uint64_t hashes[2 * kAhead];
  const auto hash_ahead = [&](std::size_t i) {
    const std::uint64_t hash = HashKey(word_list[i]);
    hashes[i % (2 * kAhead)] = hash;
    held.Prefetch(hash);
    fetch(hash);
  };
  for (std::size_t i = from; i < std::min(end, from + 2 * kAhead); ++i) hash_ahead(i);
  for (std::size_t i = from; i < end; ++i) {
    const std::uint64_t hash = hashes[i % (2 * kAhead)];
    if (i + 2 * kAhead < end) hash_ahead(i + 2 * kAhead);
    if (i + kAhead < end) held.PrefetchMatch(hashes[(i + kAhead) % (2 * kAhead)]);
    const std::string_view word = word_list[i];
    if (!held.Contains(word, hash)) take(i, word, hash);
  }
}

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

// A word of the list picked for a part: its place and its key's hash.
struct Picked {
  std::size_t index;
  std::uint64_t hash;
};

// The high halves of the key hashes of the first words of `word_list` from
// `from` on, at most 16K of them, sorted: what the ordering judges a list
// by before it has seen the rest.
std::vector<std::uint32_t> SampleHashes(const PackedStrings& word_list, std::size_t from) {
  constexpr std::size_t kSample = 1 << 14;
  std::vector<std::uint32_t> highs;
  for (std::size_t i = from; i < std::min(word_list.size(), from + kSample); ++i)
    highs.push_back(static_cast<std::uint32_t>(HashKey(word_list[i]) >> 32));
  std::sort(highs.begin(), highs.end());
  return highs;
}

// Whether nine in ten of the sampled words (`highs`, sorted) differ, or
// there are none.
bool NearlyAllDiffer(const std::vector<std::uint32_t>& highs) {
  std::size_t differing = highs.empty() ? 0 : 1;
  for (std::size_t i = 1; i < highs.size(); ++i) differing += highs[i] != highs[i - 1];
  return differing * 10 >= highs.size() * 9;
}

// Bounds that split the words of a list into `parts` parts of about as many
// words, judged by the sampled ones (`highs`, sorted). Parts of as many keys
// would not do: in prose a few words make up much of the text, and the part
// that got them would keep the others waiting.
std::vector<std::uint32_t> PartBounds(const std::vector<std::uint32_t>& highs, std::size_t parts) {
  // Evenly over the hashes when there is nothing to judge by.
  if (highs.empty()) return EvenBounds(parts);
  std::vector<std::uint32_t> bounds;
  for (std::size_t k = 1; k < parts; ++k) bounds.push_back(highs[highs.size() * k / parts]);
  return bounds;
}

// Adds the words of `word_list` at `picked`, which ascend, whose keys `held`
// lacks to `fresh`: AddWords with the hashes taken already.
void AddPicked(const HeldKeys& held, KeySet& fresh, const PackedStrings& word_list,
               const Picked* picked, std::size_t n) {
  const auto fetch = [&](std::size_t j) {
    held.Prefetch(picked[j].hash);
    fresh.Prefetch(picked[j].hash);
  };
  for (std::size_t j = 0; j < std::min(n, 2 * kAhead); ++j) fetch(j);
  for (std::size_t j = 0; j < n; ++j) {
    if (j + 2 * kAhead < n) fetch(j + 2 * kAhead);
    if (j + kAhead < n) held.PrefetchMatch(picked[j + kAhead].hash);
    const std::string_view word = word_list[picked[j].index];
    if (!held.Contains(word, picked[j].hash)) fresh.Insert(word, picked[j].hash);
  }
}

// What the ordering needs of a word list whose items name shared forms, taken
// without hashing a single word: how many of the items it is given name each
// form, and the first of them. Prose has a hundred times fewer forms than
// words, and the forms alone are then ordered.
struct FormTally {
  std::vector<std::uint32_t> count;  // stops at the largest uint32_t
  std::vector<std::uint32_t> first;  // the first item naming the form, if counted

  explicit FormTally(std::size_t forms) : count(forms, 0), first(forms) {}

  // Items come in list order, call after call: a form's first item is the
  // one that finds it uncounted.
  void Add(const PackedStrings& list, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      const std::size_t f = list.FormOf(i);
      if (count[f] == 0) first[f] = static_cast<std::uint32_t>(i);
      count[f] = AddUpTo(count[f], 1, std::numeric_limits<std::uint32_t>::max());
    }
  }
  void Merge(const FormTally& other) {
    for (std::size_t f = 0; f < count.size(); ++f) {
      if (other.count[f] == 0) continue;
      if (count[f] == 0 || other.first[f] < first[f]) first[f] = other.first[f];
      count[f] = AddUpTo(count[f], other.count[f], std::numeric_limits<std::uint32_t>::max());
    }
  }
};

// The ordering of a word list whose words nearly all differ. A set of keys
// would hold a copy of nearly every word, and a slot for each, only to find
// each word new: some 30 bytes a word of fresh memory, which a virtual
// machine hands over dearly (10M distinct words took 0.7 to 1.25 s on two
// cores that way, a quarter of their time in the kernel readying pages;
// sorted whole, 0.37 to 0.57 s). Such a list is sorted whole instead, by
// (key prefix, place) entries that name the words where they stand. The
// entries are spread by their prefixes' top two bytes into buckets, each
// bucket is sorted as SortedEntries sorts one, and each run of equal keys in
// it makes one word, its topmost, counted as often as the run is long. The
// buckets hold ascending stretches of the keys, so that threads sort
// stretches of buckets side by side and write their words into the ordered
// list each in its place, with nothing to merge.
class WholeListSort {
 public:
  explicit WholeListSort(const PackedStrings& list) : list_(&list) {}

  // Takes in words [from, end) of the list, each piece starting where the
  // one before stopped; those whose keys `held` holds are marked to be left
  // out, on `threads` threads.
  void Add(const HeldKeys& held, std::size_t from, std::size_t end, std::size_t threads);
  OrderedWords Finish(std::size_t threads) const;

 private:
  // Calls take(i) for each word i taken in and not left out, from the
  // `first`-th to the `last`-th taken in, in list order.
  template <class Take>
  void ForEachKept(std::size_t first, std::size_t last, const Take& take) const;
  // Whether sorted entry e of `entries` has the key of the one before it.
  bool Repeats(const KeyEntry* entries, std::size_t e) const;
  // Writes the words of sorted `entries` through `filler`, one for each run
  // of equal keys, and how long each run is to `counts`.
  void Gather(const KeyEntry* entries, std::size_t n, PackedStrings::Filler& filler,
              std::uint32_t* counts) const;
  // Whether entry a sorts before entry b: by key, then by place.
  bool Before(const KeyEntry& a, const KeyEntry& b) const {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    const int order = CompareKeys((*list_)[a.position], (*list_)[b.position]);
    return order != 0 ? order < 0 : a.position < b.position;
  }

  const PackedStrings* list_;
  std::size_t taken_ = 0;  // words taken in, [begin_, begin_ + taken_)
  std::size_t begin_ = 0;
  // Bit i % 64 of kept_[i / 64] set when the key of word i is not held;
  // empty while the ordered list holds no key.
  std::vector<std::uint64_t> kept_;
};

void WholeListSort::Add(const HeldKeys& held, std::size_t from, std::size_t end,
                        std::size_t threads) {
  if (taken_ == 0) begin_ = from;
  taken_ = end - begin_;
  if (held.empty() || from == end) return;
  if (kept_.empty()) kept_.assign(list_->size() / 64 + 1, 0);
  // Stretches of whole 64-word blocks, so that no two threads write one.
  threads = std::clamp<std::size_t>((end - from) / kSplitWords, 1, threads);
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
  for (std::size_t e = 0; e < n; ++e) {
    if (e + 2 * kAhead < n) list.FetchFormEnd(entries[e + 2 * kAhead].position);
    if (e + kAhead < n) FetchAhead(list.Form(entries[e + kAhead].position).data());
    if (Repeats(entries, e)) {
      count[-1] = AddUpTo(count[-1], 1, std::numeric_limits<std::uint32_t>::max());
      continue;
    }
    filler.Put(list.Form(entries[e].position));
    *count++ = 1;
  }
}

OrderedWords WholeListSort::Finish(std::size_t threads) const {
  const PackedStrings& list = *list_;
  const auto before = [this](const KeyEntry& a, const KeyEntry& b) { return Before(a, b); };
  OrderedWords out;
  if (taken_ < kBuckets) {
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
  // A thread for each kBuckets words at least: each counts into arrays as
  // long as the buckets.
  threads = std::clamp<std::size_t>(taken_ / kBuckets, 1, threads);
  // Each thread counts the entries of its stretch of the words in each
  // bucket, and their bytes...
  std::vector<std::vector<std::uint32_t>> next(threads);
  std::vector<std::vector<std::uint64_t>> bucket_bytes(threads);
  const auto stretch = [&](std::size_t t) { return taken_ * t / threads; };
  RunOnThreads(threads, [&](std::size_t t) {
    next[t].assign(kBuckets, 0);
    bucket_bytes[t].assign(kBuckets, 0);
    ForEachKept(stretch(t), stretch(t + 1), [&](std::size_t i) {
      const std::string_view word = list[i];
      const std::size_t b = KeyPrefix(word) >> kBucketShift;
      ++next[t][b];
      bucket_bytes[t][b] += word.size();
    });
  });
  // ...which tells where it writes each: the bucket's entries lie in list
  // order, the first threads' first.
  std::vector<std::size_t> starts(kBuckets + 1, 0);
  std::vector<std::size_t> bytes(kBuckets, 0);
  for (std::size_t b = 0; b < kBuckets; ++b) {
    std::size_t at = starts[b];
    for (std::size_t t = 0; t < threads; ++t) {
      const std::size_t count = next[t][b];
      next[t][b] = static_cast<std::uint32_t>(at);
      at += count;
      bytes[b] += bucket_bytes[t][b];
    }
    starts[b + 1] = at;
  }
  bucket_bytes.clear();
  const std::size_t n = starts[kBuckets];
  BigArray<KeyEntry> entries(n);
  RunOnThreads(threads, [&](std::size_t t) {
    std::uint32_t* const at = next[t].data();
    ForEachKept(stretch(t), stretch(t + 1), [&](std::size_t i) {
      const std::uint64_t prefix = KeyPrefix(list[i]);
      entries[at[prefix >> kBucketShift]++] = {prefix, static_cast<std::uint32_t>(i), 1};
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
  // by side. Gathered apart and joined after, every thread but one waited
  // while the join met the joined list's fresh memory: "Ordina " on 10M
  // distinct words took 115 to 195 ms on 15 cores that way, 91 to 107 ms
  // this way (as long as before on two).
  // The counts are zeroed as the vector grows, on one thread: each thread
  // first makes its own share of their fresh memory present (zeroing 10M
  // counts on fresh memory took 27 ms).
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

}  // namespace

struct WordOrderer::Keys {
  HeldKeys held;              // the keys the ordered list holds
  std::vector<KeySet> fresh;  // the topmost word of each other key, a part of the keys each
  // The words of the split at hand: those of stretch s whose keys fall in
  // part p lie in list order at picked[s] + p * room, and there are
  // picked_count[s * parts + p] of them. Each stretch's thread writes only
  // its own block and counts in a local array until it is done.
  std::vector<std::unique_ptr<Picked[]>> picked;
  std::vector<std::size_t> picked_count;
  std::size_t room = 0;
  std::vector<std::uint32_t> bounds;  // of the parts, once the first words are seen
  // A word list whose items share forms is tallied by form instead, on as
  // many of the parts' threads as its forms leave room for (TakeIn). The
  // first Add chooses.
  bool started = false;
  const PackedStrings* form_list = nullptr;
  std::vector<FormTally> tallies;
  // A list of plain items whose first words nearly all differ is sorted
  // whole instead of hashed.
  std::unique_ptr<WholeListSort> whole;
};

WordOrderer::WordOrderer(const PackedStrings& ordered, std::size_t parts)
    : keys_(std::make_unique<Keys>()) {
  parts = std::max<std::size_t>(parts, 1);
  keys_->held = HeldKeys(ordered, parts);
  keys_->fresh.resize(parts);
}

WordOrderer::~WordOrderer() = default;

std::size_t WordOrderer::Add(const PackedStrings& word_list, std::size_t from, std::size_t count) {
  from = std::min(from, word_list.size());
  const std::size_t end = from + std::min(count, word_list.size() - from);
  TakeIn(word_list, from, end);
  // The calling thread computes from piece to piece: a list of 80 million
  // words keeps it busy for a third of a second.
  pacing::RestIfDue();
  return end;
}

void WordOrderer::TakeIn(const PackedStrings& word_list, std::size_t from, std::size_t end) {
  const HeldKeys& held = keys_->held;
  std::vector<KeySet>& fresh = keys_->fresh;
  const std::size_t parts = fresh.size();
  // Items are named in 32 bits, as the tally's first items are.
  if (!keys_->started && word_list.SharesForms() && word_list.size() < UINT32_MAX) {
    keys_->form_list = &word_list;
    const std::size_t forms = word_list.forms();
    // A tally for each part, as far as each thread's share of the words is
    // many times the forms: every tally is as long as the forms, to be zeroed
    // first and merged after, and on many cores a tally for each would cost
    // more than the words it counts.
    const std::size_t tallies =
        std::clamp<std::size_t>(word_list.size() / std::max<std::size_t>(forms * 16, 1), 1, parts);
    keys_->tallies.assign(tallies, FormTally(forms));
  }
  // What the first words of a list that is not tallied say: whether it is
  // sorted whole, and where the parts' bounds fall if not.
  std::vector<std::uint32_t> sample;
  if (!keys_->started && keys_->form_list == nullptr) {
    sample = SampleHashes(word_list, from);
    if (!word_list.SharesForms() && word_list.size() < UINT32_MAX && NearlyAllDiffer(sample))
      keys_->whole = std::make_unique<WholeListSort>(word_list);
  }
  keys_->started = true;
  if (keys_->whole != nullptr) {
    keys_->whole->Add(held, from, end, parts);
    return;
  }
  if (keys_->form_list != nullptr) {
    std::vector<FormTally>& tallies = keys_->tallies;
    const std::size_t n = tallies.size();
    // A block at a time, each thread taking the next block left, so that a
    // core that runs slower tallies fewer; any split gives the same merged
    // tally. Each thread's blocks come in list order, as its tally needs.
    constexpr std::size_t kTallyBlock = 16 * 1024;
    std::atomic<std::size_t> next{from};
    RunOnThreads(n, [&](std::size_t s) {
      for (std::size_t at = 0; (at = next.fetch_add(kTallyBlock)) < end;)
        tallies[s].Add(word_list, at, std::min(end, at + kTallyBlock));
    });
    return;
  }
  if (parts == 1) {
    AddWords(held, fresh[0], word_list, from, end);
    return;
  }
  if (keys_->bounds.empty()) {
    keys_->room = kSplitWords / parts + 1;  // the longest stretch
    keys_->picked.resize(parts);
    for (auto& block : keys_->picked)
      block = std::make_unique_for_overwrite<Picked[]>(parts * keys_->room);
    keys_->picked_count.resize(parts * parts);
    keys_->bounds = PartBounds(sample, parts);
  }
  const std::vector<std::uint32_t>& bounds = keys_->bounds;
  const std::size_t room = keys_->room;
  for (std::size_t at = from; at < end; at += kSplitWords) {
    const std::size_t to = std::min(end, at + kSplitWords);
    // Each thread hashes a stretch of the words and sorts them by part...
    RunOnThreads(parts, [&](std::size_t s) {
      Picked* const block = keys_->picked[s].get();
      std::vector<std::size_t> count(parts, 0);
      const std::size_t stop = at + (to - at) * (s + 1) / parts;
      for (std::size_t i = at + (to - at) * s / parts; i < stop; ++i) {
        const std::uint64_t hash = HashKey(word_list[i]);
        const std::size_t p = PartOf(hash, bounds);
        block[p * room + count[p]++] = {i, hash};
      }
      std::copy(count.begin(), count.end(), keys_->picked_count.begin() + s * parts);
    });
    // ...then takes in the words of its part, stretch after stretch, so in
    // list order: the topmost word of each key stays, as on one core.
    RunOnThreads(parts, [&](std::size_t p) {
      fresh[p].Reserve(word_list.size(), word_list.byte_size());
      for (std::size_t s = 0; s < parts; ++s) {
        AddPicked(held, fresh[p], word_list, keys_->picked[s].get() + p * room,
                  keys_->picked_count[s * parts + p]);
      }
    });
  }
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
void AddTalliedForms(const HeldKeys& held, KeySet& fresh, const PackedStrings& list,
                     const FormTally& tally,
                     const std::vector<std::pair<std::uint32_t, std::uint32_t>>& counted,
                     const BigArray<HashedForm>& hashed, std::size_t share, std::size_t part) {
  // Room for this part's share and a little more at once, rather than by
  // doubling.
  fresh.ReserveKeys(share + share / 8);
  const std::size_t n = counted.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kAhead < n && hashed[i + kAhead].part == part) fresh.Prefetch(hashed[i + kAhead].hash);
    if (hashed[i].part != part) continue;
    const std::string_view form = list.Form(counted[i].second);
    if (!held.Contains(form, hashed[i].hash))
      fresh.Insert(form, hashed[i].hash, tally.count[counted[i].second]);
  }
}

}  // namespace

OrderedWords WordOrderer::Finish() {
  if (keys_->whole != nullptr) return keys_->whole->Finish(keys_->fresh.size());
  if (keys_->form_list != nullptr) {
    std::vector<FormTally>& tallies = keys_->tallies;
    for (std::size_t s = 1; s < tallies.size(); ++s) tallies[0].Merge(tallies[s]);
    const auto counted = CountedForms(tallies[0]);
    // Split by key among the parts when the forms are many. Each form is
    // taken in once, so even shares of the hashes are even shares of work.
    std::vector<KeySet>& fresh = keys_->fresh;
    const std::size_t parts = counted.size() >= kSplitWords ? fresh.size() : 1;
    const std::vector<std::uint32_t> bounds = EvenBounds(parts);
    // Each form is hashed once, and its part found, a stretch of them on
    // each thread; each part then picks its own out of all. With each part
    // hashing every form and finding its part, taking in the 1.2M forms of
    // 1,000 MB of prose took 41 to 62 ms on 15 cores; so, 19 to 29 ms.
    const PackedStrings& list = *keys_->form_list;
    const BigArray<HashedForm> hashed(counted.size());
    RunOnThreads(parts, [&](std::size_t t) {
      const std::size_t stop = counted.size() * (t + 1) / parts;
      for (std::size_t i = counted.size() * t / parts; i < stop; ++i) {
        const std::uint64_t hash = HashKey(list.Form(counted[i].second));
        hashed[i] = {hash, PartOf(hash, bounds)};
      }
    });
    RunOnThreads(parts, [&](std::size_t p) {
      AddTalliedForms(keys_->held, fresh[p], list, tallies[0], counted, hashed,
                      counted.size() / parts, p);
    });
    if (parts == 1) return SortDistinctKeys(fresh[0]);
    return SortDistinctKeys(fresh);
  }
  if (keys_->fresh.size() == 1) return SortDistinctKeys(keys_->fresh[0]);
  keys_->picked.clear();
  return SortDistinctKeys(keys_->fresh);
}

PackedStrings OrderWords(const PackedStrings& word_list, const PackedStrings& ordered) {
  WordOrderer orderer(ordered);
  orderer.Add(word_list, 0, word_list.size());
  return orderer.Finish().words;
}

}  // namespace words
