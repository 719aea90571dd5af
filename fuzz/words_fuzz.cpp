// Any text: the words listed are exactly those of a plain scan, a byte at a
// time with the delimiters written out by hand, and cutting the text into
// pieces lists the same words.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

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
  if (size == 0) return 0;
  const std::size_t piece_bytes = 1 + data[0];
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const containers::PackedStrings listed = words::IsolateWords(text);
  if (!(listed == PlainScan(text))) std::abort();

  containers::PackedStrings pieces;
  for (std::size_t done = 0; done < text.size();)
    done = words::IsolateWordsPiece(text, done, piece_bytes, pieces);
  if (!(pieces == listed)) std::abort();
  return 0;
}
