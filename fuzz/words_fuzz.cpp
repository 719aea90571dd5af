// Any text: every listed word has five bytes or more and no delimiter, the
// words are the text's own in order, and cutting the text into pieces lists
// the same words.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "words/word_lists.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece_bytes = 1 + data[0];
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const containers::PackedStrings listed = words::IsolateWords(text);

  std::size_t at = 0;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const std::string_view word = listed[i];
    if (word.size() < words::kMinWordLength) std::abort();
    for (unsigned char c : word) {
      if (c == ' ' || words::IsSeparator(c)) std::abort();
    }
    at = text.find(word, at);
    if (at == std::string_view::npos) std::abort();
    at += word.size();
  }

  containers::PackedStrings pieces;
  for (std::size_t done = 0; done < text.size();)
    done = words::IsolateWordsPiece(text, done, piece_bytes, pieces);
  if (!(pieces == listed)) std::abort();
  return 0;
}
