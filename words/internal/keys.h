// Keys, eight bytes at a time: the fold of "a" to "z" into capitals, and the
// loads, hashes, comparisons and prefixes built on it. Only words/, its
// tests, benchmarks and fuzzers include this.
//
// A key is the word with "a" to "z" in capitals (see words/word_rules.h).
// FoldByte is the rule, a byte at a time; Fold applies the same rule to
// eight bytes at once, and a test holds the two together over every byte in
// every lane. Bytes are loaded as containers/byte_loads.h loads them: byte i
// of a word is lane i.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "containers/byte_loads.h"

namespace words::internal {

// The fold: the bytes from kFoldFirst to kFoldLast lose kFoldBit, and no
// other byte changes.
inline constexpr unsigned char kFoldFirst = 'a';
inline constexpr unsigned char kFoldLast = 'z';
inline constexpr unsigned char kFoldBit = 'a' - 'A';
static_assert(kFoldBit == 0x20 && (kFoldFirst & kFoldBit) != 0 && (kFoldLast & kFoldBit) != 0);

constexpr unsigned char FoldByte(unsigned char c) {
  return c >= kFoldFirst && c <= kFoldLast ? static_cast<unsigned char>(c & ~kFoldBit) : c;
}

inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

// The eight bytes of `x` folded as FoldByte folds each, in all lanes at
// once; the bytes from 0x80 up are unchanged, as FoldByte leaves them.
inline std::uint64_t Fold(std::uint64_t x) {
  const std::uint64_t seven_bits = x & (0x7F * kOnes);
  const std::uint64_t at_least_first = seven_bits + (0x80 - kFoldFirst) * kOnes;
  const std::uint64_t above_last = seven_bits + (0x80 - kFoldLast - 1) * kOnes;
  const std::uint64_t in_range = at_least_first & ~above_last & ~x & (0x80 * kOnes);
  static_assert((0x80 >> 2) == kFoldBit);
  return x ^ (in_range >> 2);
}

using containers::FetchAhead;
using containers::Load8;
using containers::LoadPartial;
using containers::Mix;

// A hash of the word's key: words with equal keys hash alike. Called, not
// inlined, as KeyPrefix below: inlined into the loops that fetch ahead, it
// takes the registers their pipelines keep in flight, and those loops run
// slower (words_bench's orderings show it).
[[gnu::noinline]] inline std::uint64_t HashKey(std::string_view word) {
  std::uint64_t h = word.size();
  std::size_t i = 0;
  for (; i + 8 <= word.size(); i += 8) h = Mix(h, Fold(Load8(word.data() + i)));
  if (i < word.size()) h = Mix(h, Fold(LoadPartial(word.data() + i, word.size() - i)));
  return Mix(h, 0);
}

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

// The first eight bytes of a word's key as a big-endian number, zero-padded.
// Where two words' prefixes differ, their keys sort as the prefixes do: the
// first differing byte decides, and a key that ends there (a zero of the
// padding) is the beginning of the other.
[[gnu::noinline]] inline std::uint64_t KeyPrefix(std::string_view word) {
  const std::uint64_t x =
      word.size() >= 8 ? Load8(word.data()) : LoadPartial(word.data(), word.size());
  return __builtin_bswap64(Fold(x));
}

// a + b, or `most` where that is less: counts stop rather than wrap.
inline std::uint32_t AddUpTo(std::uint32_t a, std::uint32_t b, std::uint32_t most) {
  return b >= most - a ? most : a + b;
}

}  // namespace words::internal
