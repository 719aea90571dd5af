/*
 * Gives the block masks out-of-line forms; the SSE2 and AVX2 ones only call the inline versions.
 */
#include "words/internal/delimiter_masks.h"

namespace words::internal {

std::uint64_t DelimiterMaskPortable(const unsigned char* p) {
  std::uint64_t mask = 0;
  // Widened before the shift: i reaches 63, and a bool would promote only to int.
  for (int i = 0; i < 64; ++i) mask |= static_cast<std::uint64_t>(kDelimiter[p[i]]) << i;
  return mask;
}

#if defined(__SSE2__)
std::uint64_t DelimiterMaskSse2(const unsigned char* p) { return BaselineBlockMask(p); }
#endif

#if defined(__x86_64__)
// Needs the same target as Avx2Mask's operator, or that could not be inlined here.
[[gnu::target("avx2")]] std::uint64_t DelimiterMaskAvx2(const unsigned char* p) {
  return Avx2Mask()(p);
}
#endif

}  // namespace words::internal
