// Any two word lists (the input's lines; the first byte says how many of them
// the ordered list already holds): the words appended ascend strictly by key,
// hold no key the ordered list had, miss no other key of the word list, and
// each is the topmost word of its key; with the keys split in parts, each on
// a thread of its own, and the list added in pieces, the words and their
// counts are the same; and the same again for the list kept as isolation
// keeps it, each form once, which is tallied by form; and the same again from
// each ordering strategy built directly, with the settings that reach each of
// its ways on a few words.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>

#include "words/internal/hashed_order.h"
#include "words/internal/held_keys.h"
#include "words/internal/ordering_choice.h"
#include "words/internal/tallied_order.h"
#include "words/internal/whole_list_sort.h"
#include "words/word_lists.h"

namespace {

// What `strategy` answers for `list` given `piece` words at a time.
words::OrderedWords Run(words::internal::OrderingStrategy& strategy,
                        const containers::PackedStrings& list, std::size_t piece) {
  for (std::size_t at = 0; at < list.size(); at += piece)
    strategy.Add(list, at, std::min(list.size(), at + piece));
  return strategy.Finish();
}

}  // namespace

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

  // Each strategy given the whole list at once, its ways reached by small
  // settings: a few strides, blocks and marking stretches, each on a thread
  // of its own. The whole-list sort spreads its few words into all of its
  // buckets for one input in eight: a walk over every bucket is slow beside
  // the rest.
  const words::internal::HeldKeys held_keys(ordered, parts, /*split_from=*/0);
  const std::size_t small = 1 + word_list.size() / 3;
  const std::size_t all = word_list.size() + 1;
  const std::size_t bucketed_from = data[0] % 8 == 0 ? 0 : all;
  words::internal::WholeListSort sorted(held_keys, word_list, parts, {bucketed_from, small, small});
  words::internal::HashedOrder hashed(held_keys, parts, words::internal::SampleHashes(word_list, 0),
                                      small);
  words::internal::TalliedOrder tally(held_keys, interned, parts, {0, small, 0});
  for (words::internal::OrderingStrategy* strategy :
       std::initializer_list<words::internal::OrderingStrategy*>{&sorted, &hashed}) {
    const words::OrderedWords direct = Run(*strategy, word_list, all);
    if (!(direct.words == appended) || direct.counts != single.counts) std::abort();
  }
  const words::OrderedWords direct = Run(tally, interned, all);
  if (!(direct.words == appended) || direct.counts != single.counts) std::abort();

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
