/*
 * Applies one case fold in two ways: WordKey builds a folded copy byte by byte, while CompareKeys
 * folds eight bytes at a time in registers.
 */
#include "words/word_rules.h"

#include <algorithm>
#include <cstdint>

#include "words/internal/delimiters.h"
#include "words/internal/keys.h"

namespace words {

using internal::Fold;
using internal::Load8;
using internal::LoadPartial;

bool IsSeparator(unsigned char byte) { return internal::kSeparator[byte]; }

std::string WordKey(std::string_view word) {
  std::string key(word);
  for (char& c : key) c = static_cast<char>(internal::FoldByte(static_cast<unsigned char>(c)));
  return key;
}

int CompareKeys(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  std::size_t i = 0;
  std::uint64_t x = 0, y = 0;
  for (; i + 8 <= common; i += 8) {
    x = Fold(Load8(a.data() + i));
    y = Fold(Load8(b.data() + i));
    if (x != y) break;
  }
  // After a break, i + 8 <= common still holds, so x and y keep the differing blocks; otherwise
  // the last 1 to 7 shared bytes are loaded here.
  if (i + 8 > common && i < common) {
    x = Fold(LoadPartial(a.data() + i, common - i));
    y = Fold(LoadPartial(b.data() + i, common - i));
  }
  if (i < common && x != y) {
    // Byte-swapped, the first differing byte is the most significant one.
    return __builtin_bswap64(x) < __builtin_bswap64(y) ? -1 : 1;
  }
  // All shared bytes fold equal, so length decides: "abcdefgh" against "abcdefghi" ends with i = 8
  // and gives -1.
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool NotInList(std::string_view word, const PackedStrings& list) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (internal::SameKey(list[i], word)) return false;
  }
  return true;
}

}  // namespace words
