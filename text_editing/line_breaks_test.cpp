#include "text_editing/line_breaks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace text_editing {
namespace {

// Against plain byte-at-a-time versions, on random texts of CR, LF and other
// bytes at every length around the 16-byte blocks.
TEST(LineBreaksTest, AgreesWithAPlainScan) {
  std::mt19937 random(7);
  const char alphabet[] = {'\r', '\n', 'a', '\0', '\xff'};
  for (int round = 0; round < 3000; ++round) {
    std::string text(random() % 300, ' ');
    for (char& c : text) c = alphabet[random() % (round % 3 == 0 ? 2 : 5)];
    if (round % 2 == 0) text = ToCrLf(text);
    SCOPED_TRACE(testing::PrintToString(text));
    bool plain_form = true;
    std::size_t feeds = 0;
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') {
        ++feeds;
        positions.push_back(i);
        if (i == 0 || text[i - 1] != '\r') plain_form = false;
      }
      if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) plain_form = false;
    }
    ASSERT_EQ(IsCrLfForm(text), plain_form);
    // The counter over the text in pieces cut at random, some of them
    // longer than its 64-byte blocks.
    CrLfCounter counter;
    std::size_t counted = 0;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t piece = std::min<std::size_t>(text.size() - at, random() % 140);
      counted += counter.Count(std::string_view(text).substr(at, piece));
      at += piece;
    }
    ASSERT_EQ(counter.InCrLfForm(), plain_form);
    ASSERT_EQ(counted, feeds);
    ASSERT_EQ(CountLineFeeds(text), feeds);
    ASSERT_TRUE(IsCrLfForm(ToCrLf(text)));
    ASSERT_EQ(CrLfSize(text), ToCrLf(text).size());
    for (std::size_t n = 1; n <= feeds + 1; ++n) {
      const std::size_t expected = n <= feeds ? positions[n - 1] : std::string_view::npos;
      ASSERT_EQ(FindLineFeed(text, n), expected) << n;
      const std::size_t cut = random() % (text.size() + 1);
      const ByteSpan split(std::string_view(text).substr(0, cut),
                           std::string_view(text).substr(cut));
      ASSERT_EQ(FindLineFeed(split, n), expected) << n << " cut at " << cut;
    }
  }
}

TEST(LineBreaksTest, CountsPastTheLaneLimit) {
  // More than 255 blocks of sixteen LFs: the lane counters must not wrap.
  const std::string text(16 * 1000 + 3, '\n');
  EXPECT_EQ(CountLineFeeds(text), text.size());
  EXPECT_EQ(FindLineFeed(text, 9999), 9998u);
}

}  // namespace
}  // namespace text_editing
