// The word core's internals that its tests check directly: folding, loading
// and hashing keys eight bytes at a time, and the ways the scan finds
// delimiters. Only words/, its tests and its fuzzer include this.
//
// A key is the word with "a" to "z" in capitals (see word_lists.h). Bytes are
// loaded as containers/byte_loads.h loads them: byte i of a word is lane i.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "containers/byte_loads.h"
#include "containers/packed_strings.h"

namespace words::internal {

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

using containers::FetchAhead;
using containers::Load8;
using containers::LoadPartial;
using containers::Mix;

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

#if defined(__x86_64__)
// The same, thirty-two bytes at a time with AVX2, on a machine that has it
// (ScanWithAvx2).
std::uint64_t DelimiterMaskAvx2(const unsigned char* p);
// Whether this machine has AVX2, BMI1 and BMI2, and IsolateWords scans with
// them.
bool ScanWithAvx2();
#endif

// Appends the words of `text` to `out` as IsolateWords does, with the
// baseline scan or, where the machine has it, the AVX2 one; the two list
// the same words.
void IsolateWordsBaseline(std::string_view text, containers::PackedStrings& out);
#if defined(__x86_64__)
void IsolateWordsAvx2(std::string_view text, containers::PackedStrings& out);
#endif

}  // namespace words::internal
