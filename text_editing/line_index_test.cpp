#include "text_editing/line_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "pacing/rest.h"
#include "text_editing/line_breaks.h"

namespace text_editing {
namespace {

// The index against a plain scan of the same text through random edits of
// every size, and its size against its bound: about one checkpoint for every
// kSpan / 2 bytes, however the edits fell.
TEST(LineIndexTest, AgreesWithAPlainScanAndStaysSmall) {
  std::mt19937 random(11);
  const char alphabet[] = {'\n', '\n', 'a', ' ', '\0'};
  auto random_text = [&](std::size_t size, bool breaks) {
    std::string s(size, 'a');
    for (char& c : s) c = breaks ? alphabet[random() % 5] : 'a';
    return s;
  };
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Bare line breaks, no breaks at all, a mix.
    std::string text = round == 0   ? std::string(60000, '\n')
                       : round == 1 ? std::string(60000, 'x')
                                    : random_text(60000, 1);
    LineIndex index;
    index.Build(text);
    for (int step = 0; step < 400; ++step) {
      const std::size_t a = random() % (text.size() + 1);
      const std::size_t b = std::min(text.size(), a + random() % (step % 5 == 0 ? 30000 : 50));
      const std::size_t sizes[] = {0, 1, 3, 100, 5000, 12000};
      const std::string in = random_text(sizes[random() % std::size(sizes)], round != 1);
      const auto removed_feeds =
          static_cast<std::size_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(a),
                                              text.begin() + static_cast<std::ptrdiff_t>(b), '\n'));
      const auto inserted_feeds = static_cast<std::size_t>(std::count(in.begin(), in.end(), '\n'));
      text.replace(a, b - a, in);
      index.Reserve(in.size());
      index.Update(text, a, b - a, removed_feeds, in.size(), inserted_feeds);

      std::vector<std::size_t> starts{0};
      for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') starts.push_back(i + 1);
      }
      ASSERT_EQ(index.LineFeeds(), starts.size() - 1);
      for (int probe = 0; probe < 200; ++probe) {
        const std::size_t line = probe == 0 ? starts.size() - 1 : random() % starts.size();
        ASSERT_EQ(index.LineStart(text, line), starts[line]) << "line " << line;
      }
      for (int probe = 0; probe < 50; ++probe) {
        const std::size_t at = random() % (text.size() + 1);
        // The LFs before `at` are those whose following line starts at or before it.
        const auto feeds =
            static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), at) -
                                     starts.begin()) -
            1;
        ASSERT_EQ(index.LineFeedsBefore(text, at), feeds) << "offset " << at;
      }
      ASSERT_LE(index.WidestSpan(), 2 * LineIndex::kSpan);
      ASSERT_LE(index.Checkpoints(), 2 * text.size() / LineIndex::kSpan + 2)
          << "size " << text.size();
    }
  }
}

// A long text is indexed in two halves at once, cut near its middle. Whatever
// stands at the cut, the index is the one a single pass builds: every line
// found, the LFs before any offset counted, and the CR LF form told right
// when a CR LF, a lone CR or a lone LF stands there.
TEST(LineIndexTest, LongTextsIndexedInHalvesAgreeWithAPlainScan) {
  struct AtTheCut {
    const char* name;
    const char* bytes;  // the middle of the text falls after the first
    bool in_cr_lf_form;
  };
  const AtTheCut cases[] = {
      {"CR LF across the cut", "\r\n", true},
      {"CR LF before the cut", "\r\nab", true},
      {"two CR LF", "\r\n\r\n", true},
      {"lone CR", "\ra", false},
      {"lone LF", "a\n", false},
      {"CR CR LF", "\r\r\n", false},
  };
  for (const AtTheCut& c : cases) {
    SCOPED_TRACE(c.name);
    // 2 MB of lines in CR LF form, the case's bytes, then one long line.
    std::string lines;
    while (lines.size() < (std::size_t{2} << 20)) lines += "una riga di testo\r\n";
    const std::string at(c.bytes);
    const std::string text = lines + at + std::string(lines.size() + 2 - at.size(), 'x');
    LineIndex index;
    EXPECT_EQ(index.Build(text), c.in_cr_lf_form);
    EXPECT_EQ(index.Build(text), IsCrLfForm(text));
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') starts.push_back(i + 1);
    }
    ASSERT_EQ(index.LineFeeds(), starts.size() - 1);
    for (std::size_t line = 0; line < starts.size(); line += 97)
      ASSERT_EQ(index.LineStart(text, line), starts[line]) << "line " << line;
    const std::size_t from = text.size() / 2 - 3000;
    auto feeds = static_cast<std::size_t>(
        std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(from), '\n'));
    for (std::size_t offset = from; offset < text.size() / 2 + 3000; ++offset) {
      ASSERT_EQ(index.LineFeedsBefore(text, offset), feeds) << "offset " << offset;
      feeds += text[offset] == '\n';
    }
    EXPECT_LE(index.WidestSpan(), 2 * LineIndex::kSpan);
  }
}

// Built with a step, the index tells the steps' bytes as it goes, from both
// halves of a long text; a step that answers false stops it, and the index
// it had stays.
TEST(LineIndexTest, ABuildAskedToStopLeavesTheIndexAsItWas) {
  std::string text;
  while (text.size() < (std::size_t{6} << 20)) text += "una riga\r\n";
  LineIndex index;
  std::atomic<std::size_t> told{0};
  EXPECT_EQ(index.Build(text,
                        [&](std::size_t bytes) {
                          told += bytes;
                          return true;
                        }),
            std::optional<bool>(true));
  EXPECT_GT(told, text.size() - 2 * pacing::kStepBytes);
  EXPECT_LE(told, text.size());
  EXPECT_EQ(index.LineFeeds(), text.size() / 10);

  const std::string other = text + text;
  std::atomic<int> steps{0};
  EXPECT_EQ(index.Build(other, [&](std::size_t) { return ++steps < 3; }), std::nullopt);
  EXPECT_LT(steps, 6);  // each half stops at its first step after the stop
  EXPECT_EQ(index.LineFeeds(), text.size() / 10);
  EXPECT_EQ(index.LineStart(text, 7), 70u);
}

}  // namespace
}  // namespace text_editing
