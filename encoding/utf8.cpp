#include "encoding/utf8.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "containers/byte_loads.h"
#include "encoding/windows1252.h"
#include "pacing/cpu_features.h"
#include "pacing/rest.h"

namespace encoding {
namespace {

using containers::Load8;

// Length of the well-formed UTF-8 sequence at p[0..n), 0 if there is none;
// the code point in `cp`.
std::size_t DecodeUtf8(const unsigned char* p, std::size_t n, char32_t& cp) {
  const unsigned char b = p[0];
  if (b < 0x80) {
    cp = b;
    return 1;
  }
  std::size_t len;
  char32_t min;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2, cp = b & 0x1F, min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3, cp = b & 0x0F, min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4, cp = b & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (n < len) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// The high bit of each of eight bytes loaded as containers::Load8 loads
// them, the first byte in the lowest bits: the first byte with its high bit
// set is then the lowest bit of the load masked by kHighBits.
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// How many bytes of data[0, size) a byte-order mark takes: only at a text's
// start does it count as one.
std::size_t ByteOrderMark(const char* data, std::size_t size, bool at_start) {
  return at_start && std::string_view(data, size).starts_with("\xEF\xBB\xBF") ? 3 : 0;
}

// Writes the byte of the character at p[0, n), whose first byte is not
// ASCII, to *to, which may be p itself or lie before it; answers how many
// bytes the character took. Two-byte characters, the accented letters of
// Latin scripts, are decoded on the spot.
inline std::size_t ConvertCharacter(const unsigned char* p, std::size_t n, unsigned char* to) {
  char32_t cp;
  std::size_t len = 2;
  if (n >= 2 && p[0] >= 0xC2 && p[0] <= 0xDF && (p[1] & 0xC0) == 0x80) {
    cp = static_cast<char32_t>((p[0] & 0x1F) << 6 | (p[1] & 0x3F));
  } else {
    len = DecodeUtf8(p, n, cp);
    if (len == 0) {  // not expected for checked input; never loop forever
      cp = U'?';
      len = 1;
    }
  }
  const int byte = internal::EncodeCodePoint(cp);
  *to = byte == kNoByte ? '?' : static_cast<unsigned char>(byte);
  return len;
}

// Utf8ToWindows1252InPlace, with `move_ascii` to move the ASCII of `width`
// bytes at p + i, up to the first byte with its high bit set, down to p + out:
// it moves both on past those bytes and answers whether all of them were
// ASCII. No character's byte takes more room than its UTF-8, so the bytes are
// written over the ones already read. Inlined into each of its callers, so
// that each compiles it for the instructions it may use.
template <std::size_t width, class MoveAscii>
[[gnu::always_inline]] inline std::size_t ConvertInPlace(char* data, std::size_t size,
                                                         bool at_start, MoveAscii move_ascii) {
  auto* p = reinterpret_cast<unsigned char*>(data);
  std::size_t out = 0;
  for (std::size_t i = ByteOrderMark(data, size, at_start); i < size; pacing::RestIfDue()) {
    for (const std::size_t stop = std::min(size, i + pacing::kStepBytes); i < stop;) {
      if (i + width <= size) {
        if (move_ascii(p, i, out)) continue;
      } else if (p[i] < 0x80) {
        p[out++] = p[i++];
        continue;
      }
      i += ConvertCharacter(p + i, size - i, p + out++);
    }
  }
  return out;
}

// Eight bytes at a time, on any machine.
struct MoveAsciiEight {
  bool operator()(unsigned char* p, std::size_t& i, std::size_t& out) const {
    const std::uint64_t eight = Load8(p + i);
    const std::uint64_t high = eight & kHighBits;
    if (high == 0) {
      std::memcpy(p + out, &eight, 8);  // out <= i: over bytes read
      out += 8;
      i += 8;
      return true;
    }
    const auto ascii = static_cast<std::size_t>(std::countr_zero(high)) / 8;
    std::memmove(p + out, p + i, ascii);
    out += ascii;
    i += ascii;
    return false;
  }
};

#if defined(__x86_64__)
// 32 bytes at a time with AVX2: a struct, so that its operator carries the
// target that inlining it needs. The block is written whole when it ends
// before the bytes still to be read, as it always does once the text has
// shrunk by 32 bytes.
struct MoveAscii32 {
  [[gnu::target("avx2")]] bool operator()(unsigned char* p, std::size_t& i,
                                          std::size_t& out) const {
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(block));
    const std::size_t ascii = high == 0 ? 32 : static_cast<std::size_t>(std::countr_zero(high));
    if (i - out >= 32) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + out), block);
    } else if (out != i) {
      std::memmove(p + out, p + i, ascii);
    }
    out += ascii;
    i += ascii;
    return high == 0;
  }
};
#endif

}  // namespace

bool LooksLikeUtf8(std::string_view bytes) { return FormOfUtf8(bytes) == Utf8Form::kNonAscii; }

Utf8Form FormOfUtf8(std::string_view bytes) {
#if defined(__x86_64__)
  if (pacing::HasAvx2()) return internal::FormOfUtf8Avx2(bytes);
#endif
  return internal::FormOfUtf8Baseline(bytes);
}

std::string Utf8ToWindows1252(std::string utf8) {
  utf8.resize(Utf8ToWindows1252InPlace(utf8.data(), utf8.size(), /*at_start=*/true));
  return utf8;
}

std::size_t Utf8ToWindows1252InPlace(char* data, std::size_t size, bool at_start) {
#if defined(__x86_64__)
  if (pacing::HasAvx2()) return internal::Utf8ToWindows1252InPlaceAvx2(data, size, at_start);
#endif
  return internal::Utf8ToWindows1252InPlaceBaseline(data, size, at_start);
}

namespace internal {

Utf8Form FormOfUtf8Baseline(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  bool non_ascii = false;
  // A step at a time, resting between: a long file keeps a core busy long
  // enough to need rests.
  for (std::size_t i = 0; i < n; pacing::RestIfDue()) {
    for (const std::size_t stop = std::min(n, i + pacing::kStepBytes); i < stop;) {
      // Most of any text is ASCII: eight bytes at a time, up to the first
      // with its high bit set.
      if (i + 8 <= n) {
        const std::uint64_t high = Load8(p + i) & kHighBits;
        if (high == 0) {
          i += 8;
          continue;
        }
        i += static_cast<std::size_t>(std::countr_zero(high)) / 8;
      } else if (p[i] < 0x80) {
        ++i;
        continue;
      }
      char32_t cp;
      const std::size_t len = DecodeUtf8(p + i, n - i, cp);
      if (len == 0) return Utf8Form::kMalformed;
      non_ascii = true;
      i += len;
    }
  }
  return non_ascii ? Utf8Form::kNonAscii : Utf8Form::kAscii;
}

std::size_t Utf8ToWindows1252InPlaceBaseline(char* data, std::size_t size, bool at_start) {
  return ConvertInPlace<8>(data, size, at_start, MoveAsciiEight());
}

#if defined(__x86_64__)

namespace {

// The check of Keiser and Lemire ("Validating UTF-8 in less than one
// instruction per byte", 2021). Every error of UTF-8 shows in a byte and the
// one before it, or in a continuation byte that no lead byte two or three
// bytes before calls for. Three tables, looked up by the high and low half
// of the byte before and the high half of the byte itself, give the errors
// each half allows, a bit each; the bits the three share are the errors the
// pair makes.
constexpr std::uint8_t kTooShort = 1 << 0;      // a lead byte, then no continuation
constexpr std::uint8_t kTooLong = 1 << 1;       // ASCII, then a continuation
constexpr std::uint8_t kOverlong3 = 1 << 2;     // E0 80-9F
constexpr std::uint8_t kTooLarge = 1 << 3;      // F4-FF 90-BF
constexpr std::uint8_t kSurrogate = 1 << 4;     // ED A0-BF
constexpr std::uint8_t kOverlong2 = 1 << 5;     // C0-C1 80-BF
constexpr std::uint8_t kTooLarge1000 = 1 << 6;  // F5-FF 80-8F
constexpr std::uint8_t kOverlong4 = 1 << 6;     // F0 80-8F
constexpr std::uint8_t kTwoConts = 1 << 7;      // a continuation, then another
// The errors the high half of the byte before decides alone: its low half lets
// them through.
constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoConts;

using Table = std::array<std::uint8_t, 16>;
constexpr Table kByte1High = {
    // 0___: ASCII
    kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,
    // 10__: a continuation
    kTwoConts, kTwoConts, kTwoConts, kTwoConts,
    // 1100, 1101: a lead of two bytes
    kTooShort | kOverlong2, kTooShort,
    // 1110: of three
    kTooShort | kOverlong3 | kSurrogate,
    // 1111: of four, or none
    kTooShort | kTooLarge | kTooLarge1000 | kOverlong4};
constexpr Table kByte1Low = {
    // ____0000, ____0001
    kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2,
    // ____001_
    kCarry, kCarry,
    // ____0100, ____0101
    kCarry | kTooLarge, kCarry | kTooLarge | kTooLarge1000,
    // ____011_, ____1___ but ____1101
    kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    // ____1101
    kCarry | kTooLarge | kTooLarge1000 | kSurrogate, kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000};
constexpr Table kByte2High = {
    // 0___: ASCII
    kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
    // 1000
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,
    // 1001
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,
    // 101_
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
    // 11__: a lead
    kTooShort, kTooShort, kTooShort, kTooShort};

[[gnu::target("avx2")]] inline __m256i Broadcast(const Table& table) {
  return _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data())));
}

[[gnu::target("avx2")]] inline __m256i HighHalves(__m256i bytes) {
  return _mm256_and_si256(_mm256_srli_epi16(bytes, 4), _mm256_set1_epi8(0x0F));
}

// The 32 bytes that start n bytes before `bytes`, whose block came after
// `before`'s.
template <int n>
[[gnu::target("avx2")]] inline __m256i BytesBefore(__m256i bytes, __m256i before) {
  return _mm256_alignr_epi8(bytes, _mm256_permute2x128_si256(before, bytes, 0x21), 16 - n);
}

struct Tables {
  __m256i byte1_high, byte1_low, byte2_high;
};

// The errors of the 32 bytes of `bytes`, whose block came after `before`'s:
// nonzero if there is one.
[[gnu::target("avx2")]] inline __m256i ErrorsOf(__m256i bytes, __m256i before, const Tables& t) {
  const __m256i before1 = BytesBefore<1>(bytes, before);
  const __m256i pairs = _mm256_and_si256(
      _mm256_and_si256(
          _mm256_shuffle_epi8(t.byte1_high, HighHalves(before1)),
          _mm256_shuffle_epi8(t.byte1_low, _mm256_and_si256(before1, _mm256_set1_epi8(0x0F)))),
      _mm256_shuffle_epi8(t.byte2_high, HighHalves(bytes)));
  // A byte two after a lead of three or four bytes, or three after one of
  // four, must continue it: there the pairs show two continuations, as they
  // must nowhere else.
  const __m256i third = _mm256_subs_epu8(BytesBefore<2>(bytes, before), _mm256_set1_epi8(0x60));
  const __m256i fourth = _mm256_subs_epu8(BytesBefore<3>(bytes, before), _mm256_set1_epi8(0x70));
  const __m256i continues =
      _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
  return _mm256_xor_si256(continues, pairs);
}

}  // namespace

[[gnu::target("avx2")]] Utf8Form FormOfUtf8Avx2(std::string_view bytes) {
  const Tables tables{Broadcast(kByte1High), Broadcast(kByte1Low), Broadcast(kByte2High)};
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  const std::size_t whole = n & ~std::size_t{31};
  __m256i before = _mm256_setzero_si256();  // as if ASCII came first
  __m256i errors = _mm256_setzero_si256();
  __m256i high = _mm256_setzero_si256();  // any byte with its high bit set
  for (std::size_t i = 0; i < whole; pacing::RestIfDue()) {
    // A step at a time, resting between, stopping at the first step with an
    // error: a file in Windows-1252 shows one within its first accented
    // letters.
    for (const std::size_t stop = std::min(whole, i + pacing::kStepBytes); i < stop; i += 32) {
      const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
      errors = _mm256_or_si256(errors, ErrorsOf(block, before, tables));
      high = _mm256_or_si256(high, block);
      before = block;
    }
    if (!_mm256_testz_si256(errors, errors)) return Utf8Form::kMalformed;
  }
  // The last bytes, then zeros: ASCII after the text's end shows a last
  // character cut short, even when no byte is left over.
  alignas(32) unsigned char last[32] = {};
  if (n > whole) std::memcpy(last, p + whole, n - whole);
  const __m256i block = _mm256_load_si256(reinterpret_cast<const __m256i*>(last));
  errors = _mm256_or_si256(errors, ErrorsOf(block, before, tables));
  high = _mm256_or_si256(high, block);
  if (!_mm256_testz_si256(errors, errors)) return Utf8Form::kMalformed;
  return _mm256_movemask_epi8(high) != 0 ? Utf8Form::kNonAscii : Utf8Form::kAscii;
}

// Flattened: MoveAscii32 is inlined here, where AVX2 may be used.
[[gnu::target("avx2"), gnu::flatten]] std::size_t Utf8ToWindows1252InPlaceAvx2(char* data,
                                                                               std::size_t size,
                                                                               bool at_start) {
  return ConvertInPlace<32>(data, size, at_start, MoveAscii32());
}

#endif

}  // namespace internal
}  // namespace encoding
