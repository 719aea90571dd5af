#include "words/internal/delimiter_masks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "pacing/cpu_features.h"
#include "words/internal/delimiters.h"
#include "words/internal/word_scan.h"
#include "words/words_testing.h"

namespace words {
namespace {

using namespace testing_models;

// The scan finds the delimiters of 64 bytes at once, with SSE2 where the
// machine has it and through a table elsewhere. Both ways, every byte value in
// every lane, beside neighbours of every kind, then random blocks.
std::uint64_t ExpectedMask(const unsigned char* block) {
  std::uint64_t mask = 0;
  for (int i = 0; i < 64; ++i) {
    if (block[i] == ' ' || kSeparators.count(block[i]) == 1) mask |= std::uint64_t{1} << i;
  }
  return mask;
}

using MaskFunction = std::uint64_t (*)(const unsigned char*);
std::vector<std::pair<const char*, MaskFunction>> MaskFunctions() {
  std::vector<std::pair<const char*, MaskFunction>> functions = {
      {"table", &internal::DelimiterMaskPortable}};
#if defined(__SSE2__)
  functions.emplace_back("SSE2", &internal::DelimiterMaskSse2);
#endif
#if defined(__x86_64__)
  if (pacing::HasAvx2()) functions.emplace_back("AVX2", &internal::DelimiterMaskAvx2);
#endif
  return functions;
}

// Every table derived from the definition tells each byte as the
// definition does: the byte table against the separators written out by
// hand, the SSE2 range with its holes and single bytes, and the AVX2 half-byte
// lookups, each read the way its scan reads it.
TEST(DelimiterTablesTest, EachTableAgreesWithTheDefinitionForEveryByte) {
  const internal::DelimiterRange& r = internal::kDelimiterRange;
  const internal::HalfClasses& h = internal::kHalfClasses;
  for (int byte = 0; byte < 256; ++byte) {
    const bool expected = byte == ' ' || kSeparators.count(byte) == 1;
    const auto b = static_cast<unsigned char>(byte);
    EXPECT_EQ(internal::kDelimiter[b], expected) << "table, byte 0x" << std::hex << byte;
    const bool in_range = static_cast<unsigned char>(b - r.low) <= r.span;
    bool hole = false, single = false;
    for (unsigned char c : r.holes) hole |= b == c;
    for (unsigned char c : r.singles) single |= b == c;
    EXPECT_EQ((in_range && !hole) || single, expected) << "range, byte 0x" << std::hex << byte;
    EXPECT_EQ((h.high[b >> 4] & h.low[b & 0x0F]) != 0, expected)
        << "half classes, byte 0x" << std::hex << byte;
  }
}

TEST(DelimiterMaskTest, EveryByteInEveryLane) {
  unsigned char block[64];
  for (const auto& [name, mask_of] : MaskFunctions()) {
    for (int lane = 0; lane < 64; ++lane) {
      for (int byte = 0; byte < 256; ++byte) {
        for (int i = 0; i < 64; ++i) block[i] = static_cast<unsigned char>(byte * 7 + i * 37);
        block[lane] = static_cast<unsigned char>(byte);
        ASSERT_EQ(mask_of(block), ExpectedMask(block))
            << name << ": byte 0x" << std::hex << byte << " in lane " << std::dec << lane;
      }
    }
  }
}

TEST(DelimiterMaskTest, RandomBlocks) {
  std::mt19937 rng(64);
  unsigned char block[64];
  for (const auto& [name, mask_of] : MaskFunctions()) {
    for (int round = 0; round < 20000; ++round) {
      for (unsigned char& c : block) c = static_cast<unsigned char>(rng());
      ASSERT_EQ(mask_of(block), ExpectedMask(block)) << name << ", round " << round;
    }
  }
}

}  // namespace
}  // namespace words
