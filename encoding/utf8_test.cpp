#include "encoding/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "encoding/windows1252.h"
#include "pacing/cpu_features.h"

namespace encoding {
namespace {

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
    if (!pacing::HasAvx2()) GTEST_SKIP() << "this machine has no AVX2";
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
