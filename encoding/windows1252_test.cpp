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
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  // The converted bytes, or nothing when iconv has no conversion for `in`.
  std::optional<std::string> Convert(std::string in) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char out[16];
    char* in_p = in.data();
    char* out_p = out;
    std::size_t in_left = in.size(), out_left = sizeof out;
    if (iconv(cd_, &in_p, &in_left, &out_p, &out_left) == static_cast<std::size_t>(-1)) {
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
    if (kUndefined.count(static_cast<int>(c)) == 1) {
      EXPECT_EQ(UnicodeToWindows1252(c), static_cast<int>(c)) << "U+" << std::hex << c;
    } else if (byte.has_value()) {
      ASSERT_EQ(byte->size(), 1u) << "U+" << std::hex << c;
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

TEST(Utf8Test, TellsUtf8FromWindows1252) {
  EXPECT_TRUE(LooksLikeUtf8("citt\xc3\xa0"));
  EXPECT_TRUE(
      LooksLikeUtf8("\xEF\xBB\xBF"
                    "plain"));
  EXPECT_FALSE(LooksLikeUtf8("plain ascii"));       // nothing to convert
  EXPECT_FALSE(LooksLikeUtf8("citt\xe0"));          // Windows-1252
  EXPECT_FALSE(LooksLikeUtf8("\xc0\xaf"));          // overlong
  EXPECT_FALSE(LooksLikeUtf8("\xed\xa0\x80"));      // surrogate
  EXPECT_FALSE(LooksLikeUtf8("\xf4\x90\x80\x80"));  // above U+10FFFF
  EXPECT_FALSE(LooksLikeUtf8("citt\xc3"));          // cut short
}

TEST(Utf8Test, TellsAsciiFromMalformed) {
  EXPECT_EQ(FormOfUtf8(""), Utf8Form::kAscii);
  EXPECT_EQ(FormOfUtf8("plain ascii"), Utf8Form::kAscii);
  EXPECT_EQ(FormOfUtf8("citt\xc3\xa0"), Utf8Form::kNonAscii);
  EXPECT_EQ(FormOfUtf8("citt\xe0"), Utf8Form::kMalformed);
  EXPECT_EQ(FormOfUtf8("\xa0 resto"), Utf8Form::kMalformed);  // begins inside a character
}

TEST(Utf8Test, ConvertsToWindows1252) {
  EXPECT_EQ(Utf8ToWindows1252("\xEF\xBB\xBF"
                              "citt\xc3\xa0 \xe2\x80\x9cvia\xe2\x80\x9d \xe2\x82\xac"),
            "citt\xe0 \x93via\x94 \x80");
  // A letter Windows-1252 lacks and an emoji: one "?" each.
  EXPECT_EQ(Utf8ToWindows1252("\xc4\x80x\xf0\x9f\x98\x80"), "?x?");
  // A part of a text that is not its start keeps a byte-order mark, which
  // has no byte.
  std::string part = "\xEF\xBB\xBF\xc3\xa0";
  EXPECT_EQ(part.substr(0, Utf8ToWindows1252InPlace(part.data(), part.size(), false)), "?\xe0");
  part = "\xEF\xBB\xBF\xc3\xa0";
  EXPECT_EQ(part.substr(0, Utf8ToWindows1252InPlace(part.data(), part.size(), true)), "\xe0");
}

// Runs of ASCII are taken several bytes at a time: a character anywhere
// among them, the first byte of the text or the last, after a byte-order
// mark or not, and across the steps a long text is read in, must come out
// where it stood.
TEST(Utf8Test, FindsEveryCharacterAmongAscii) {
  struct Case {
    std::string_view utf8;  // one character, or a byte that is none
    std::string_view byte;  // its Windows-1252 byte; empty if not UTF-8
  };
  const Case cases[] = {
      {"\xc3\xa0", "\xe0"},       // à, two bytes
      {"\xe2\x82\xac", "\x80"},   // €, three
      {"\xf0\x9f\x98\x80", "?"},  // an emoji, four
      {"\xe0", ""},               // Windows-1252 à
      {"\xc3", ""},               // cut short
  };
  for (const Case& c : cases) {
    for (std::size_t before = 0; before <= 17; ++before) {
      for (std::size_t after : {0, 1, 7, 8, 9, 16}) {
        for (std::string_view bom : {"", "\xEF\xBB\xBF"}) {
          const std::string text = std::string(bom) + std::string(before, 'a') +
                                   std::string(c.utf8) + std::string(after, 'b');
          SCOPED_TRACE(testing::PrintToString(text));
          ASSERT_EQ(LooksLikeUtf8(text), !c.byte.empty());
          if (c.byte.empty()) continue;
          EXPECT_EQ(Utf8ToWindows1252(text),
                    std::string(before, 'a') + std::string(c.byte) + std::string(after, 'b'));
        }
      }
    }
  }
  const std::size_t mebibyte = std::size_t{1} << 20;
  for (std::size_t at : {mebibyte - 1, mebibyte, mebibyte + 3}) {
    const std::string text = std::string(at, 'a') + "\xc3\xa0" + std::string(30, 'b');
    EXPECT_TRUE(LooksLikeUtf8(text));
    EXPECT_EQ(Utf8ToWindows1252(text), std::string(at, 'a') + "\xe0" + std::string(30, 'b'));
    EXPECT_FALSE(LooksLikeUtf8(text + std::string(at, 'c') + "\xe0"));
  }
}

#if defined(__x86_64__)
// The AVX2 check and conversion against the baseline ones, which the tests
// above hold to known answers through whichever this machine runs. Each
// text goes through both whole, as the start of a text and as a part of
// one: the form, and the converted bytes of a well-formed one.
void ExpectBothAgree(const std::string& text) {
  const Utf8Form form = internal::FormOfUtf8Baseline(text);
  ASSERT_EQ(internal::FormOfUtf8Avx2(text), form) << testing::PrintToString(text);
  if (form == Utf8Form::kMalformed) return;
  for (bool at_start : {true, false}) {
    std::string baseline = text, avx2 = text;
    baseline.resize(
        internal::Utf8ToWindows1252InPlaceBaseline(baseline.data(), baseline.size(), at_start));
    avx2.resize(internal::Utf8ToWindows1252InPlaceAvx2(avx2.data(), avx2.size(), at_start));
    ASSERT_EQ(avx2, baseline) << testing::PrintToString(text) << " at_start " << at_start;
  }
}

class Avx2Test : public testing::Test {
 protected:
  void SetUp() override {
    if (!internal::CheckWithAvx2()) GTEST_SKIP() << "this machine has no AVX2";
  }
};

// Every pair of bytes that begins with a non-ASCII one, and every sequence
// of three and four from a lead byte on with following bytes from each class
// that tells them apart (ASCII, the edges of the continuation ranges, leads),
// standing across the 32-byte blocks the check looks at, and at the text's
// end, where a character may be cut short.
TEST_F(Avx2Test, AgreesOnEverySequence) {
  const unsigned char edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                 0xC0, 0xC2, 0xDF, 0xE0, 0xED, 0xF0, 0xF4, 0xFF};
  std::vector<std::string> sequences;
  for (int first = 0x80; first < 0x100; ++first) {
    for (int second = 0; second < 0x100; ++second)
      sequences.push_back({static_cast<char>(first), static_cast<char>(second)});
  }
  for (int lead = 0xE0; lead < 0x100; ++lead) {
    for (unsigned char second : edges) {
      for (unsigned char third : edges) {
        sequences.push_back(
            {static_cast<char>(lead), static_cast<char>(second), static_cast<char>(third)});
        for (unsigned char fourth : {0x41, 0x80, 0xBF, 0xC3})
          sequences.push_back({static_cast<char>(lead), static_cast<char>(second),
                               static_cast<char>(third), static_cast<char>(fourth)});
      }
    }
  }
  for (const std::string& sequence : sequences) {
    for (std::size_t before : {0, 30, 31, 62}) {
      // A well-formed accented letter first, so that the text is not read
      // as Windows-1252 for want of one; then the sequence, ending the text
      // or followed by ASCII.
      const std::string text = "\xc3\xa8" + std::string(before, 'a') + sequence;
      ExpectBothAgree(text);
      ExpectBothAgree(text + "bb");
    }
  }
}

// Texts pieced together at random from ASCII runs, well-formed characters of
// one to four bytes, byte-order marks and stray bytes, of up to a few
// hundred bytes: long enough for the conversion to shrink past a block.
TEST_F(Avx2Test, AgreesOnRandomTexts) {
  const char* const characters[] = {
      "\xc3\xa0",     "\xc3\xb9",     "\xc2\xa0",     "\xc5\x92",         "\xe2\x82\xac",
      "\xe2\x80\x99", "\xef\xbb\xbf", "\xed\x9f\xbf", "\xf0\x9f\x98\x80", "\xf4\x8f\xbf\xbf"};
  std::mt19937 random(18);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int pieces = static_cast<int>(random() % 40);
    for (int k = 0; k < pieces; ++k) {
      switch (random() % 8) {
        case 0:
        case 1:
        case 2:
          text += std::string(random() % 40, static_cast<char>('a' + random() % 26));
          break;
        case 3:
        case 4:
        case 5:
          text += characters[random() % std::size(characters)];
          break;
        case 6:
          text += '\n';
          break;
        default:
          // A stray byte, which makes most texts malformed.
          if (random() % 4 == 0) text += static_cast<char>(0x80 + random() % 0x80);
      }
    }
    ExpectBothAgree(text);
  }
}

// Long texts: the check goes a mebibyte at a time and stops at the first
// with an error; the conversion writes whole blocks once it has shrunk.
TEST_F(Avx2Test, AgreesOnLongTexts) {
  const std::size_t mebibyte = std::size_t{1} << 20;
  std::string prose;
  while (prose.size() < 3 * mebibyte)
    prose += "citt\xc3\xa0 perch\xc3\xa9 pi\xc3\xb9 \xe2\x82\xac ";
  ExpectBothAgree(prose);
  for (std::size_t at : {mebibyte - 1, mebibyte, 2 * mebibyte + 5}) {
    std::string broken = prose;
    broken[at] = '\xe0';  // Windows-1252 inside UTF-8
    ASSERT_EQ(internal::FormOfUtf8Avx2(broken), Utf8Form::kMalformed);
    ExpectBothAgree(broken);
  }
}
#endif

}  // namespace
}  // namespace encoding
