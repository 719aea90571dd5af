// Windows-1252, the single-byte code page all of the program's text is in.
//
// The two character functions work one character at a time and allocate
// nothing; Utf8ToWindows1252 converts in place. The five
// bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to
// the C1 control characters of the same value, so every byte has a character
// and every byte survives a round trip. Code points with no byte answer
// kNoByte; callers write "?" for them, as a system conversion to a single-byte
// code page does.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace encoding {

// Each byte's character. Inline, for the loops that decode whole lists.
extern const std::array<char16_t, 256> kWindows1252Characters;
inline char16_t Windows1252ToUnicode(unsigned char byte) { return kWindows1252Characters[byte]; }

inline constexpr int kNoByte = -1;
// The byte for a Unicode code point, or kNoByte.
int UnicodeToWindows1252(char32_t code_point);

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF) holding at least one non-ASCII character: a text
// that is surely UTF-8 rather than Windows-1252, whose accented letters would
// almost never form valid sequences.
bool LooksLikeUtf8(std::string_view bytes);

// The same, told apart for a text checked in parts: malformed, well-formed
// and all ASCII, or well-formed with a non-ASCII character (LooksLikeUtf8).
enum class Utf8Form { kMalformed, kAscii, kNonAscii };
Utf8Form FormOfUtf8(std::string_view bytes);

// Converts well-formed UTF-8 to Windows-1252. A leading byte-order mark is
// dropped; each character without a byte becomes one "?". The result takes
// the memory of `utf8`: no character needs more bytes than its UTF-8.
std::string Utf8ToWindows1252(std::string utf8);

// The same over data[0, size), for a text converted in parts: the bytes are
// written over the UTF-8 from data[0], and their count is answered. A
// byte-order mark is dropped only when `at_start` (in the middle of a text it
// is a character without a byte).
std::size_t Utf8ToWindows1252InPlace(char* data, std::size_t size, bool at_start);

namespace internal {

// FormOfUtf8 and Utf8ToWindows1252InPlace as they run on any machine, a
// character at a time past runs of ASCII; and, on a machine with AVX2
// (CheckWithAvx2), as the two above run there: the check looks at 32 bytes at
// a time without a branch, the conversion moves 32 at a time. Each pair gives
// the same answers.
Utf8Form FormOfUtf8Baseline(std::string_view bytes);
std::size_t Utf8ToWindows1252InPlaceBaseline(char* data, std::size_t size, bool at_start);
#if defined(__x86_64__)
bool CheckWithAvx2();
Utf8Form FormOfUtf8Avx2(std::string_view bytes);
std::size_t Utf8ToWindows1252InPlaceAvx2(char* data, std::size_t size, bool at_start);
#endif

}  // namespace internal
}  // namespace encoding
