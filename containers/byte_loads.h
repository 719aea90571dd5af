// Loading and hashing short byte strings eight bytes at a time, and fetching
// table slots ahead of their use: the house's one way of doing each.
//
// Bytes are loaded as little-endian 64-bit words, so byte i of a string is
// lane i of the load, and a load of fewer than eight bytes is zero-padded.
// None reads past the bytes it is given.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace containers {

static_assert(std::endian::native == std::endian::little);

inline std::uint64_t Load8(const char* p) {
  std::uint64_t x;
  std::memcpy(&x, p, 8);
  return x;
}
inline std::uint64_t Load8(const unsigned char* p) {
  return Load8(reinterpret_cast<const char*>(p));
}

// The first `n` bytes (n < 8) at p, zero-padded. Two loads that overlap
// where n is not a power of two, rather than a copy of n bytes: a copy of a
// length known only at run time is a call to memcpy, which showed in the
// time of the ordering of prose, whose words are short.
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

// Starts fetching the cache line at `p`. GCC drops a plain prefetch whose
// address takes loads that nothing else needs (such as the table of a key's
// part, found by its hash, where the word is only looked up later), and the
// fetch then never happens; the empty asm makes the address needed.
inline void FetchAhead(const void* p) {
  asm volatile("" : : "r"(p));
  __builtin_prefetch(p);
}

// Eight bytes more into the hash `h`.
inline std::uint64_t Mix(std::uint64_t h, std::uint64_t x) {
  h ^= x;
  h *= 0x9E3779B97F4A7C15ULL;
  return h ^ (h >> 29);
}

}  // namespace containers
