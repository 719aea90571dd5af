// UTF-8: telling a text in UTF-8 from one in Windows-1252, and converting
// the first to the second, in place. Nothing here allocates beyond the
// string it is given.
//
// A text's bytes are checked for well-formed UTF-8: no overlong forms, no
// surrogates, nothing above U+10FFFF. A text that is well-formed and holds a
// non-ASCII character is surely UTF-8, since the accented letters of a
// Windows-1252 text almost never form valid sequences. The conversion writes
// each character's Windows-1252 byte (encoding/windows1252.h), or "?" for a
// character without one, as a system conversion to a single-byte code page
// does.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace encoding {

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
// (pacing::HasAvx2), as the two above run there: the check looks at 32 bytes at
// a time without a branch, the conversion moves 32 at a time. Each pair gives
// the same answers.
Utf8Form FormOfUtf8Baseline(std::string_view bytes);
std::size_t Utf8ToWindows1252InPlaceBaseline(char* data, std::size_t size, bool at_start);
#if defined(__x86_64__)
Utf8Form FormOfUtf8Avx2(std::string_view bytes);
std::size_t Utf8ToWindows1252InPlaceAvx2(char* data, std::size_t size, bool at_start);
#endif

}  // namespace internal
}  // namespace encoding
