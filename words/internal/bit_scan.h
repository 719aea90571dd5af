// The scan that cuts a text into words: 64 bytes at a time as a mask of
// word bytes, the starts and ends of listed words found with shifts and
// masks, and their positions written without a branch on a word's length.
// Only words/, its tests, benchmarks and fuzzers include this.
//
// ScanForWords is a template over the block mask (delimiter_masks.h) and is
// inlined into each caller (word_scan.cpp), so that each compiles it for the
// instructions it may use.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "containers/packed_strings.h"
#include "words/internal/delimiter_masks.h"
#include "words/internal/tuning.h"
#include "words/word_rules.h"

namespace words::internal {

// ---- Writing positions from a mask ------------------------------------------

// Appends `base` plus the index of each set bit of `bits` to positions from
// `count` on, lowest first, and adds their number to `count`. It writes one
// position past those, so `positions` needs room for one more. Up to
// kUnconditionalPositions are found without a branch, and the loop below,
// whose trip count no predictor could foresee, is then rarely entered.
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

// ---- The scan ---------------------------------------------------------------

// Appends the words of `text` to `out` as words::IsolateWords does, with
// `block_mask` to find the delimiters of 64 bytes.
template <class BlockMask>
[[gnu::always_inline]] inline void ScanForWords(std::string_view text,
                                                containers::PackedStrings& out,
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
  constexpr std::size_t kChunk = kScanChunkBlocks;  // blocks whose words go to the list together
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

}  // namespace words::internal
