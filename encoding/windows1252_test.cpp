#include "encoding/windows1252.h"

#include <gtest/gtest.h>

namespace encoding {
namespace {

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

TEST(Utf8Test, ConvertsToWindows1252) {
  EXPECT_EQ(Utf8ToWindows1252("\xEF\xBB\xBF"
                              "citt\xc3\xa0 \xe2\x80\x9cvia\xe2\x80\x9d \xe2\x82\xac"),
            "citt\xe0 \x93via\x94 \x80");
  // A letter Windows-1252 lacks and an emoji: one "?" each.
  EXPECT_EQ(Utf8ToWindows1252("\xc4\x80x\xf0\x9f\x98\x80"), "?x?");
}

}  // namespace
}  // namespace encoding
