#include "text_editing/line_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace text_editing
