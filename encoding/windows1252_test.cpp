/*
 * Checks the Windows-1252 mapping in both directions against iconv, first for each byte, then for
 * the code points below 0x10000 other than surrogates. Iconv holds one conversion descriptor, and
 * Utf32 spells a code point as the bytes that iconv reads or writes. The bytes in kUndefined are
 * held to the program's own mapping instead. The round trip and the fixed answers at the end need
 * no iconv.
 */
#include "encoding/windows1252.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <vector>

namespace encoding {
namespace {

// The five bytes Windows-1252 leaves undefined; this program gives each the
// C1 control character of the same value.
const std::set<int> kUndefined = {0x81, 0x8D, 0x8F, 0x90, 0x9D};

// glibc's own CP1252 tables through iconv: an independent source for the
// code page, on every Debian machine.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      ADD_FAILURE() << "iconv_open " << from << " to " << to;
  }
  ~Iconv() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  // The destructor closes cd_, so a copy would close it a second time.
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  // The converted bytes, or nothing when iconv has no conversion for `in`.
  std::optional<std::string> Convert(std::string in) {
    // Puts the descriptor back in its initial state, so that a failed conversion leaves nothing
    // behind for the next.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char out[16];
    char* in_p = in.data();
    char* out_p = out;
    std::size_t in_left = in.size(), out_left = sizeof out;
    if (iconv(cd_, &in_p, &in_left, &out_p, &out_left) == static_cast<std::size_t>(-1)) {
      // EILSEQ is the expected answer where iconv has no mapping; any other errno, such as E2BIG
      // for a full buffer, fails the test.
      if (errno != EILSEQ) ADD_FAILURE() << "iconv failed with errno " << errno;
      return std::nullopt;
    }
    return std::string(out, out_p);
  }

 private:
  iconv_t cd_;
};

std::string Utf32(char32_t c) {
  std::string bytes(4, '\0');
  // Least significant byte first, to match UTF-32LE: 0x20AC gives AC 20 00 00.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((c >> (8 * i)) & 0xFF);
  return bytes;
}

TEST(Windows1252Test, AgreesWithIconvForEveryByte) {
  Iconv decode("UTF-32LE", "CP1252");
  for (int b = 0; b < 256; ++b) {
    const std::optional<std::string> utf32 = decode.Convert(std::string(1, static_cast<char>(b)));
    if (kUndefined.count(b) == 1) {
      EXPECT_FALSE(utf32.has_value()) << "byte 0x" << std::hex << b;
      EXPECT_EQ(Windows1252ToUnicode(static_cast<unsigned char>(b)), b)
          << "byte 0x" << std::hex << b;
      continue;
    }
    ASSERT_TRUE(utf32.has_value()) << "byte 0x" << std::hex << b;
    ASSERT_EQ(*utf32, Utf32(Windows1252ToUnicode(static_cast<unsigned char>(b))))
        << "byte 0x" << std::hex << b;
  }
}

TEST(Windows1252Test, AgreesWithIconvForEveryCharacterOfThePlane) {
  Iconv encode("CP1252", "UTF-32LE");
  for (std::uint32_t c = 0; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;  // surrogates are no characters
    const std::optional<std::string> byte = encode.Convert(Utf32(c));
    // Decided before iconv's answer counts: U+0081 must give 0x81 whatever iconv says, while
    // U+0080 goes on to the branches below.
    if (kUndefined.count(static_cast<int>(c)) == 1) {
      EXPECT_EQ(UnicodeToWindows1252(c), static_cast<int>(c)) << "U+" << std::hex << c;
    } else if (byte.has_value()) {
      ASSERT_EQ(byte->size(), 1u) << "U+" << std::hex << c;
      // Without the cast, a byte from 0x80 up would compare as negative where char is signed: 0xE0
      // as -32.
      EXPECT_EQ(UnicodeToWindows1252(c), static_cast<unsigned char>((*byte)[0]))
          << "U+" << std::hex << c;
    } else {
      EXPECT_EQ(UnicodeToWindows1252(c), kNoByte) << "U+" << std::hex << c;
    }
  }
}

TEST(Windows1252Test, EveryByteRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(UnicodeToWindows1252(Windows1252ToUnicode(static_cast<unsigned char>(b))), b)
        << "byte 0x" << std::hex << b;
  }
}

TEST(Windows1252Test, KnownCharacters) {
  EXPECT_EQ(Windows1252ToUnicode(0x80), u'€');
  EXPECT_EQ(Windows1252ToUnicode(0x92), u'\u2019');
  EXPECT_EQ(Windows1252ToUnicode(0x8D), u'\u008D');
  EXPECT_EQ(Windows1252ToUnicode(0xE0), u'à');
  EXPECT_EQ(UnicodeToWindows1252(0x0080), kNoByte);  // its byte went to the euro sign
  EXPECT_EQ(UnicodeToWindows1252(0x0100), kNoByte);
  EXPECT_EQ(UnicodeToWindows1252(0x1F600), kNoByte);
}

}  // namespace
}  // namespace encoding
