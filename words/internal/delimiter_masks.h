// Which of 64 bytes are delimiters, as a mask: bit i set when byte i is.
// Three ways that give the same mask (a table, SSE2, AVX2), each built from
// the one definition in delimiters.h. Only words/, its tests, benchmarks
// and fuzzers include this.
//
// The fast masks are inline here so that the scan (bit_scan.h) inlines them
// where it is compiled for the instructions they use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "words/internal/delimiters.h"

namespace words::internal {

// Bit i set when byte i of the 64 at p is a delimiter: a byte at a time
// through the table.
std::uint64_t DelimiterMaskPortable(const unsigned char* p);

// The mask of the baseline scan: through SSE2 where the machine has it (all
// of x86-64), which scans prose faster than the table, else the table.
inline std::uint64_t BaselineBlockMask(const unsigned char* p) {
#if defined(__SSE2__)
  constexpr DelimiterRange r = kDelimiterRange;
  const __m128i low = _mm_set1_epi8(static_cast<char>(r.low));
  const __m128i span = _mm_set1_epi8(static_cast<char>(r.span));
  std::uint64_t mask = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    const __m128i offset = _mm_sub_epi8(x, low);
    const __m128i in_span = _mm_cmpeq_epi8(_mm_min_epu8(offset, span), offset);
    static_assert(kRangeHoles == 2 && kRangeSingles == 4);
    const __m128i holes =
        _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(r.holes[0]))),
                     _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(r.holes[1]))));
    __m128i d = _mm_andnot_si128(holes, in_span);
    d = _mm_or_si128(d, _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(r.singles[0]))));
    d = _mm_or_si128(d, _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(r.singles[1]))));
    d = _mm_or_si128(d, _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(r.singles[2]))));
    d = _mm_or_si128(d, _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(r.singles[3]))));
    mask |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(d)))
            << (16 * k);
  }
  return mask;
#else
  return DelimiterMaskPortable(p);
#endif
}

#if defined(__SSE2__)
// BaselineBlockMask, called rather than inlined: for the tests.
std::uint64_t DelimiterMaskSse2(const unsigned char* p);
#endif

#if defined(__x86_64__)
// The AVX2 block mask, as a callable for the scan: a struct, so that its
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

// Avx2Mask, called rather than inlined, on a machine where pacing::HasAvx2()
// answers true: for the tests.
std::uint64_t DelimiterMaskAvx2(const unsigned char* p);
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

}  // namespace words::internal
