#include "words/word_lists.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace words {
namespace {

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

// Keys are compared and hashed eight bytes at a time. Loads are little-endian
// words; Fold turns the bytes "a" to "z" into capitals in all eight lanes at
// once (bytes from 0x80 up are left alone).
static_assert(std::endian::native == std::endian::little);
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

std::uint64_t Fold(std::uint64_t x) {
  const std::uint64_t seven_bits = x & (0x7F * kOnes);
  const std::uint64_t at_least_a = seven_bits + (0x80 - 'a') * kOnes;
  const std::uint64_t above_z = seven_bits + (0x80 - 'z' - 1) * kOnes;
  const std::uint64_t is_lower = at_least_a & ~above_z & ~x & (0x80 * kOnes);
  return x ^ (is_lower >> 2);  // 0x80 >> 2 is the 0x20 that separates the cases
}

std::uint64_t Load8(const char* p) {
  std::uint64_t x;
  std::memcpy(&x, p, 8);
  return x;
}

// The first `n` bytes (n < 8) at p, zero-padded.
std::uint64_t LoadPartial(const char* p, std::size_t n) {
  std::uint64_t x = 0;
  std::memcpy(&x, p, n);
  return x;
}

std::uint64_t Mix(std::uint64_t h, std::uint64_t x) {
  h ^= x;
  h *= 0x9E3779B97F4A7C15ULL;
  return h ^ (h >> 29);
}

std::uint64_t HashKey(std::string_view word) {
  std::uint64_t h = word.size();
  std::size_t i = 0;
  for (; i + 8 <= word.size(); i += 8) h = Mix(h, Fold(Load8(word.data() + i)));
  if (i < word.size()) h = Mix(h, Fold(LoadPartial(word.data() + i, word.size() - i)));
  return Mix(h, 0);
}

bool SameKey(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareKeys(a, b) == 0;
}

// An open-addressing set of keys that keeps one word per key, packed in the
// order added. Lookups hash the folded bytes in place, so no key string is
// ever built, and a hash match is checked against the set's own compact copy
// rather than against a word somewhere in a long list.
class KeySet {
 public:
  KeySet() { slots_.assign(64, Slot{0, kEmpty}); }

  const PackedStrings& Words() const { return words_; }

  // Adds `word` unless a word with its key is there; answers whether it did.
  bool Insert(std::string_view word, std::uint64_t hash) {
    const std::size_t slot = Probe(word, hash);
    if (slots_[slot].index != kEmpty) return false;
    if (words_.size() >= kEmpty) throw std::length_error("too many distinct words");
    slots_[slot] = {static_cast<std::uint32_t>(hash), static_cast<std::uint32_t>(words_.size())};
    words_.PushBack(word);
    if (words_.size() * 2 > slots_.size()) Rehash(slots_.size() * 2);
    return true;
  }

  bool Contains(std::string_view word, std::uint64_t hash) const {
    return !words_.empty() && slots_[Probe(word, hash)].index != kEmpty;
  }

  // Starts fetching the slot a later lookup of `hash` begins at.
  void Prefetch(std::uint64_t hash) const {
    __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
  }

 private:
  static constexpr std::uint32_t kEmpty = std::numeric_limits<std::uint32_t>::max();
  struct Slot {
    std::uint32_t hash;   // the low bits of the key's hash
    std::uint32_t index;  // into words_
  };

  // The slot holding `word`'s key, or the empty slot where it would go.
  std::size_t Probe(std::string_view word, std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    const auto short_hash = static_cast<std::uint32_t>(hash);
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      const Slot& s = slots_[slot];
      if (s.index == kEmpty) return slot;
      if (s.hash == short_hash && SameKey(words_[s.index], word)) return slot;
    }
  }

  void Rehash(std::size_t capacity) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(capacity, Slot{0, kEmpty});
    const std::size_t mask = capacity - 1;
    for (const Slot& s : old) {
      if (s.index == kEmpty) continue;
      // The low 32 bits of the hash were kept: enough to place the entry again.
      std::size_t slot = s.hash & mask;
      while (slots_[slot].index != kEmpty) slot = (slot + 1) & mask;
      slots_[slot] = s;
    }
  }

  PackedStrings words_;
  std::vector<Slot> slots_;
};

// Bit i set when byte i of the 64 at p is a delimiter; past `available`
// bytes every bit is set, as if the text went on with blanks.
std::uint64_t DelimiterMask64(const unsigned char* p, std::size_t available) {
  if (available < 64) {
    unsigned char padded[64];
    std::memset(padded, ' ', sizeof padded);
    std::memcpy(padded, p, available);
    return DelimiterMask64(padded, 64);
  }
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
  std::uint64_t mask = 0;
  for (int i = 0; i < 64; ++i) mask |= static_cast<std::uint64_t>(kDelimiter[p[i]]) << i;
  return mask;
#endif
}

}  // namespace

bool IsSeparator(unsigned char byte) { return kSeparator[byte]; }

void IsolateWords(std::string_view text, PackedStrings& out) {
  // No list can need more than this: each word listed takes kMinWordLength
  // bytes and a delimiter. Large buffers are mapped, not touched, so the
  // unused part costs no memory.
  out.Reserve(out.size() + text.size() / (kMinWordLength + 1) + 1, out.byte_size() + text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t word_start = 0;
  bool in_word = false;  // the byte before the current block is a word byte
  for (std::size_t base = 0; base < n; base += 64) {
    const std::uint64_t word_bits = ~DelimiterMask64(p + base, n - base);
    const std::uint64_t before = (word_bits << 1) | static_cast<std::uint64_t>(in_word);
    // Bit i of `edges` marks a word starting at i, or one ending just before i.
    for (std::uint64_t edges = word_bits ^ before; edges != 0; edges &= edges - 1) {
      const std::size_t i = base + static_cast<std::size_t>(__builtin_ctzll(edges));
      if (!in_word) {
        word_start = i;
      } else if (i - word_start >= kMinWordLength) {
        out.PushBack(text.substr(word_start, i - word_start));
      }
      in_word = !in_word;
    }
  }
  // The text's end ends its last word too.
  if (in_word && n - word_start >= kMinWordLength) out.PushBack(text.substr(word_start));
}

std::size_t IsolateWordsPiece(std::string_view text, std::size_t from, std::size_t piece_bytes,
                              PackedStrings& out) {
  std::size_t end = std::min(text.size(), from + std::max<std::size_t>(piece_bytes, 1));
  // Run on to just after the next delimiter, so the piece ends between words.
  while (end < text.size() && !kDelimiter[static_cast<unsigned char>(text[end - 1])]) ++end;
  IsolateWords(text.substr(from, end - from), out);
  return end;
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

struct WordOrderer::Keys {
  KeySet held;   // the keys the ordered list holds
  KeySet fresh;  // the topmost word of each other key, in list order
};

WordOrderer::WordOrderer(const PackedStrings& ordered) : keys_(std::make_unique<Keys>()) {
  for (std::size_t i = 0; i < ordered.size(); ++i)
    keys_->held.Insert(ordered[i], HashKey(ordered[i]));
}

WordOrderer::~WordOrderer() = default;

std::size_t WordOrderer::Add(const PackedStrings& word_list, std::size_t from, std::size_t count) {
  const std::size_t end = from + std::min(count, word_list.size() - from);
  // On long lists the tables outgrow the caches: each word's slots are
  // fetched a few words ahead, so that their loads overlap instead of queueing.
  constexpr std::size_t kAhead = 8;
  std::uint64_t hashes[kAhead];
  auto hash_ahead = [&](std::size_t i) {
    const std::uint64_t hash = HashKey(word_list[i]);
    hashes[i % kAhead] = hash;
    keys_->held.Prefetch(hash);
    keys_->fresh.Prefetch(hash);
  };
  for (std::size_t i = from; i < std::min(end, from + kAhead); ++i) hash_ahead(i);
  for (std::size_t i = from; i < end; ++i) {
    const std::uint64_t hash = hashes[i % kAhead];
    if (i + kAhead < end) hash_ahead(i + kAhead);
    const std::string_view word = word_list[i];
    if (!keys_->held.Contains(word, hash)) keys_->fresh.Insert(word, hash);
  }
  return end;
}

PackedStrings WordOrderer::Finish() {
  // Keys are now distinct, so any sort gives the one order.
  const PackedStrings& words = keys_->fresh.Words();
  std::vector<std::uint32_t> order(words.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return CompareKeys(words[a], words[b]) < 0; });
  PackedStrings out;
  out.Reserve(words.size(), words.byte_size());
  for (std::uint32_t i : order) out.PushBack(words[i]);
  return out;
}

PackedStrings OrderWords(const PackedStrings& word_list, const PackedStrings& ordered) {
  WordOrderer orderer(ordered);
  orderer.Add(word_list, 0, word_list.size());
  return orderer.Finish();
}

}  // namespace words
