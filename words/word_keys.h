// The word core's internals that its tests check directly: folding, loading
// and hashing keys eight bytes at a time, and the two ways the scan finds
// delimiters. Only words/ and its tests include this.
//
// A key is the word with "a" to "z" in capitals (see word_lists.h). Bytes are
// loaded as little-endian 64-bit words, so byte i of a word is lane i of the
// load, and a load of fewer than eight bytes is zero-padded.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace words::internal {

static_assert(std::endian::native == std::endian::little);
inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

// The eight bytes of `x` with "a" to "z" turned into capitals in all lanes at
// once; every other byte, those from 0x80 up included, is unchanged.
inline std::uint64_t Fold(std::uint64_t x) {
  const std::uint64_t seven_bits = x & (0x7F * kOnes);
  const std::uint64_t at_least_a = seven_bits + (0x80 - 'a') * kOnes;
  const std::uint64_t above_z = seven_bits + (0x80 - 'z' - 1) * kOnes;
  const std::uint64_t is_lower = at_least_a & ~above_z & ~x & (0x80 * kOnes);
  return x ^ (is_lower >> 2);  // 0x80 >> 2 is the 0x20 that separates the cases
}

inline std::uint64_t Load8(const char* p) {
  std::uint64_t x;
  std::memcpy(&x, p, 8);
  return x;
}

// The first `n` bytes (n < 8) at p, zero-padded. Two loads that overlap
// where n is not a power of two, rather than a copy of n bytes: a copy of a
// length known only at run time is a call to memcpy, which cost the ordering
// of prose a tenth of its time.
inline std::uint64_t LoadPartial(const char* p, std::size_t n) {
  if (n >= 4) {
    std::uint32_t low, high;
    std::memcpy(&low, p, 4);
    std::memcpy(&high, p + n - 4, 4);
    return low | (static_cast<std::uint64_t>(high) << (8 * (n - 4)));
  }
  if (n >= 2) {
    std::uint16_t low, high;
    std::memcpy(&low, p, 2);
    std::memcpy(&high, p + n - 2, 2);
    return low | (static_cast<std::uint64_t>(high) << (8 * (n - 2)));
  }
  return n == 1 ? static_cast<unsigned char>(p[0]) : 0;
}

inline std::uint64_t Mix(std::uint64_t h, std::uint64_t x) {
  h ^= x;
  h *= 0x9E3779B97F4A7C15ULL;
  return h ^ (h >> 29);
}

// A hash of the word's key: words with equal keys hash alike.
inline std::uint64_t HashKey(std::string_view word) {
  std::uint64_t h = word.size();
  std::size_t i = 0;
  for (; i + 8 <= word.size(); i += 8) h = Mix(h, Fold(Load8(word.data() + i)));
  if (i < word.size()) h = Mix(h, Fold(LoadPartial(word.data() + i, word.size() - i)));
  return Mix(h, 0);
}

// Bit i set when byte i of the 64 at p is a delimiter (the blank or a
// separator): a byte at a time through a table.
std::uint64_t DelimiterMaskPortable(const unsigned char* p);

#if defined(__SSE2__)
// The same, sixteen bytes at a time with SSE2: what the scan uses where it
// can.
std::uint64_t DelimiterMaskSse2(const unsigned char* p);
#endif

}  // namespace words::internal
