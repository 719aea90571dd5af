/*
 * Defines the decoding table, constant-initialized so that other files' static initializers can
 * read it, and the out-of-line encoder.
 */
#include "encoding/windows1252.h"

#include <array>

namespace encoding {
namespace {

constexpr std::array<char16_t, 256> MakeDecodeTable() {
  std::array<char16_t, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = static_cast<char16_t>(b);
  // Overwrites the identity: 0x80 becomes 0x20AC, 0x81 stays 0x0081.
  for (int i = 0; i < 32; ++i) table[0x80 + i] = internal::kHigh[i];
  return table;
}

}  // namespace

const std::array<char16_t, 256> kWindows1252Characters = MakeDecodeTable();

int UnicodeToWindows1252(char32_t code_point) { return internal::EncodeCodePoint(code_point); }

}  // namespace encoding
