// Any two word lists (the input's lines; the first byte says how many of them
// the ordered list already holds): the words appended ascend strictly by key,
// hold no key the ordered list had, miss no other key of the word list, and
// each is the topmost word of its key; with the keys split in parts, each on
// a thread of its own, and the list added in pieces, the words and their
// counts are the same; and the same again for the list kept as isolation
// keeps it, each form once, which is tallied by form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "words/word_lists.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t before_count = data[0] % 16;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  containers::PackedStrings ordered, word_list;
  while (!rest.empty()) {
    const std::size_t lf = rest.find('\n');
    const std::string_view line = rest.substr(0, lf);
    (ordered.size() < before_count ? ordered : word_list).PushBack(line);
    rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
  }

  const containers::PackedStrings appended = words::OrderWords(word_list, ordered);

  // Split in 2 to 5 parts, added 1 to 4 words at a time or all at once: the
  // same words and counts as on one core.
  const std::size_t parts = 2 + data[0] / 16 % 4;
  const std::size_t piece = data[0] >= 192 ? word_list.size() + 1 : 1 + data[0] / 64;
  words::WordOrderer one(ordered), split(ordered, parts);
  one.Add(word_list, 0, word_list.size());
  for (std::size_t done = 0; done < word_list.size();) done = split.Add(word_list, done, piece);
  const words::OrderedWords single = one.Finish(), parallel = split.Finish();
  if (!(single.words == appended) || !(parallel.words == appended)) std::abort();
  if (parallel.counts != single.counts) std::abort();
  containers::PackedStrings interned;
  for (std::size_t i = 0; i < word_list.size(); ++i) interned.PushBackInterned(word_list[i]);
  words::WordOrderer by_form(ordered, parts);
  for (std::size_t done = 0; done < interned.size();) done = by_form.Add(interned, done, piece);
  const words::OrderedWords tallied = by_form.Finish();
  if (!(tallied.words == appended) || tallied.counts != single.counts) std::abort();

  std::set<std::string> held, expected;
  for (std::size_t i = 0; i < ordered.size(); ++i) held.insert(words::WordKey(ordered[i]));
  for (std::size_t i = 0; i < word_list.size(); ++i) {
    if (!held.count(words::WordKey(word_list[i]))) expected.insert(words::WordKey(word_list[i]));
  }
  if (appended.size() != expected.size()) std::abort();
  auto key = expected.begin();
  for (std::size_t i = 0; i < appended.size(); ++i, ++key) {
    if (words::WordKey(appended[i]) != *key) std::abort();  // std::string orders bytes unsigned
    if (i > 0 && words::CompareKeys(appended[i - 1], appended[i]) >= 0) std::abort();
    for (std::size_t j = 0; j < word_list.size(); ++j) {
      if (words::WordKey(word_list[j]) == *key) {
        if (word_list[j] != appended[i]) std::abort();
        break;
      }
    }
  }
  return 0;
}
