#include "components/windows1252_text.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support/samples.h"

namespace components {
namespace {

using test_support::AllBytes;

TEST(Windows1252TextTest, EveryByteSurvivesTheRoundTrip) {
  const std::string bytes = AllBytes();
  const QString text = DecodeWindows1252(bytes);
  ASSERT_EQ(text.size(), 256);
  const std::string back = EncodeWindows1252(text);
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(static_cast<unsigned char>(back[b]), b) << "byte 0x" << std::hex << b;
  }
}

TEST(Windows1252TextTest, DecodesTheWindowsCharacters) {
  EXPECT_EQ(DecodeWindows1252("\x80\x92\x93\x94\xe0\x81"), QString::fromUtf8("€’“”à\u0081"));
}

TEST(Windows1252TextTest, CharactersWithoutAByteBecomeOneQuestionMarkEach) {
  // Latin-1 controls that Windows-1252 replaced, a letter it lacks, an emoji
  // (two UTF-16 units, one character).
  EXPECT_EQ(EncodeWindows1252(QString::fromUtf8("a\u0080\u0092Āb😀c")), "a???b?c");
  EXPECT_EQ(EncodeWindows1252(QString::fromUtf8("a\u2028b\u2029c")), "a\r\nb\r\nc");
}

// A text box's bytes in two pieces (either side of its gap), a line break
// split between them: one "\n" for each CR LF, the code page's characters.
TEST(Windows1252TextTest, PlainTextHasOneLineFeedPerLineBreak) {
  struct Case {
    text_editing::ByteSpan bytes;
    const char* expected;  // UTF-8
  };
  const Case cases[] = {
      {{"", ""}, ""},
      {{"uno\r\ndue", ""}, "uno\ndue"},
      {{"uno\r", "\ndue\r\n"}, "uno\ndue\n"},
      {{"citt\xe0\r\n", "\x80\r\n\r\n"}, "citt\u00e0\n\u20ac\n\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodePlainText(c.bytes), QString::fromUtf8(c.expected)) << c.expected;
  }
}

}  // namespace
}  // namespace components
