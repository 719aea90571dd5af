// Any text: the words listed are exactly those of a plain scan, a byte at a
// time with the delimiters written out by hand, by the baseline scan and by
// the machine's best alike; cutting the text into pieces lists the same
// words, and so does scanning 1 to 8 pieces at once, cut anywhere, each on a
// thread of its own.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "words/internal/word_scan.h"
#include "words/word_lists.h"

namespace {

bool IsDelimiter(char c) {
  constexpr std::string_view kDelimiters("\n\r !\"$%'()*+,-./0123456789:;?\x92");
  return kDelimiters.find(c) != std::string_view::npos;
}

// The words of five bytes or more, in text order; the text's end ends a word.
containers::PackedStrings PlainScan(std::string_view text) {
  containers::PackedStrings words;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !IsDelimiter(text[i])) continue;
    if (i - start >= 5) words.PushBack(text.substr(start, i - start));
    start = i + 1;
  }
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte: the progress pieces' size; the second: how many cuts
  // (0 to 7) and, scaled to the text, where each lies.
  if (size < 2) return 0;
  const std::size_t piece_bytes = 1 + data[0];
  const std::size_t cut_count = data[1] & 7;
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
  const containers::PackedStrings listed = words::IsolateWords(text);
  if (!(listed == PlainScan(text))) std::abort();
  containers::PackedStrings baseline;
  words::internal::IsolateWordsBaseline(text, baseline);
  if (!(baseline == listed)) std::abort();

  containers::PackedStrings pieces;
  for (std::size_t done = 0; done < text.size();)
    done = words::IsolateWordsPiece(text, done, piece_bytes, pieces);
  if (!(pieces == listed)) std::abort();

  // Cuts spread by a simple generator seeded from the text, sorted or not.
  std::vector<std::size_t> cuts;
  std::uint32_t seed = static_cast<std::uint32_t>(size) * 2654435761u + data[1];
  for (std::size_t k = 0; k < cut_count; ++k) {
    seed = seed * 1664525u + 1013904223u;
    cuts.push_back(text.empty() ? 0 : (seed >> 8) % (text.size() + 2));
  }
  std::atomic<std::size_t> done{0};
  containers::PackedStrings parallel;
  words::IsolateWordsInPieces(text, cuts, piece_bytes, done, parallel);
  if (!(parallel == listed) || done != text.size()) std::abort();
  containers::PackedStrings even;
  words::IsolateWordsInPieces(text, words::CutPositions(text, 1 + cut_count), piece_bytes, done,
                              even);
  if (!(even == listed)) std::abort();
  return 0;
}
