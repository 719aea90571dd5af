// Plain models for the word core's tests: the rules and the ordering
// written the slowest, most obvious way, for the fast code to be held
// against. Only tests include this.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "words/word_lists.h"

namespace words::testing_models {

using Words = std::vector<std::string>;

// The separators written out one by one, independently of the scanner's table.
inline const std::set<int> kSeparators = {
    0x0A, 0x0D, 0x21, 0x22, 0x24, 0x25, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3F, 0x92};

// Keys compared as whole strings of unsigned bytes: the plain definition.
inline int PlainCompare(const std::string& a, const std::string& b) {
  const int c = WordKey(a).compare(WordKey(b));
  return (c > 0) - (c < 0);
}

inline PackedStrings Pack(const Words& words) {
  PackedStrings packed;
  for (const std::string& w : words) packed.PushBack(w);
  return packed;
}

// The ordering done the slow, literal way: pass after pass, take the untaken
// word with the smallest key (the topmost on ties), append it unless the
// ordered list already holds its key. A pass ends the ordering only when it
// finds no untaken word.
inline Words LiteralOrder(const Words& word_list, const Words& ordered_before) {
  PackedStrings ordered = Pack(ordered_before);
  std::vector<bool> taken(word_list.size(), false);
  for (std::size_t pass = 0; pass < word_list.size(); ++pass) {
    std::size_t best = word_list.size();
    for (std::size_t i = 0; i < word_list.size(); ++i) {
      if (taken[i]) continue;
      if (best == word_list.size() || WordKey(word_list[i]) < WordKey(word_list[best])) best = i;
    }
    if (best == word_list.size()) break;
    taken[best] = true;
    if (NotInList(word_list[best], ordered)) ordered.PushBack(word_list[best]);
  }
  Words all = ordered.ToVector();
  return Words(all.begin() + ordered_before.size(), all.end());
}

// For each appended word, how many words of the list have its key: counted
// one word against another, without keys in a table.
inline std::vector<std::uint32_t> PlainCounts(const Words& word_list, const Words& appended) {
  std::vector<std::uint32_t> counts;
  for (const std::string& a : appended) {
    std::uint32_t n = 0;
    for (const std::string& w : word_list) n += WordKey(w) == WordKey(a);
    counts.push_back(n);
  }
  return counts;
}

// The same items kept as isolation keeps them, each form once: such a list is
// ordered by tallying its forms.
inline PackedStrings Interned(const PackedStrings& list) {
  PackedStrings out;
  for (std::size_t i = 0; i < list.size(); ++i) out.PushBackInterned(list[i]);
  return out;
}

// What ordering `word_list` after `ordered_before` appends, worked out
// through std::map: the topmost word of each key the ordered list lacks, in
// key order (std::string orders bytes unsigned), and how often its key stands
// in the word list.
struct PlainOrdering {
  Words words;
  std::vector<std::uint32_t> counts;
};
inline PlainOrdering PlainOrder(const Words& word_list, const Words& ordered_before) {
  std::set<std::string> held;
  for (const std::string& w : ordered_before) held.insert(WordKey(w));
  std::map<std::string, std::string> topmost;
  std::map<std::string, std::uint32_t> counts;
  for (const std::string& w : word_list) {
    if (held.count(WordKey(w))) continue;
    topmost.emplace(WordKey(w), w);
    ++counts[WordKey(w)];
  }
  PlainOrdering plain;
  for (const auto& [key, word] : topmost) {
    plain.words.push_back(word);
    plain.counts.push_back(counts[key]);
  }
  return plain;
}

// What an ordering appended, as (word, count) pairs.
inline std::vector<std::pair<std::string, std::uint32_t>> Appended(const OrderedWords& finished) {
  std::vector<std::pair<std::string, std::uint32_t>> appended;
  for (std::size_t i = 0; i < finished.words.size(); ++i)
    appended.emplace_back(finished.words[i], finished.counts[i]);
  return appended;
}

// A small table of orderings that every strategy is held to: the word list,
// the ordered list before, both as plain strings. Each case names what it
// catches; the answer is PlainOrder's.
struct SmallOrderCase {
  const char* name;
  Words word_list;
  Words ordered_before;
};
inline std::vector<SmallOrderCase> SmallOrderCases() {
  return {
      {"empty", {}, {}},
      {"one word", {"parola"}, {}},
      {"topmost form wins", {"Notte", "albero", "notte", "NOTTE", "Casale"}, {}},
      {"a key first met late", {"albero", "barca", "Notte", "notte"}, {}},
      {"forms by turns",
       {"Casale", "barca", "CASALE", "casale", "BARCA", "casale", "Barca", "casALE"},
       {}},
      {"prefix first", {"casale", "Casal", "casal"}, {}},
      {"accented letters keep their case", {"\xe8stato", "\xc8stato", "\xe8stato"}, {}},
      {"eight equal bytes, then not",
       {"abcdefghZ", "ABCDEFGHa", "abcdefgh", "abcdefghz", "ABCDEFGH"},
       {}},
      {"trailing NULs", {std::string("parol\0", 6), "parol", std::string("PAROL\0\0", 7)}, {}},
      {"high keys after letters",
       {"_under", "\x93virgolette\x94", "{graffa", "Zzzzzzzzz", "zzzzzzzz", "\xd2mero", "Omero"},
       {}},
      {"held keys left out",
       {"Notte", "albero", "zanzara", "ALBERO", "barca", "NOTTE", "Zanzara", "cielo"},
       {"albero", "notte", "CIELO"}},
      {"every key held", {"Notte", "albero", "NOTTE"}, {"albero", "notte"}},
      {"held in another form only", {"parola", "Parola"}, {"PAROLA", "altro"}},
  };
}

// PlainOrder's answer as (word, count) pairs.
inline std::vector<std::pair<std::string, std::uint32_t>> PlainAppended(
    const Words& word_list, const Words& ordered_before) {
  const PlainOrdering plain = PlainOrder(word_list, ordered_before);
  std::vector<std::pair<std::string, std::uint32_t>> appended;
  for (std::size_t i = 0; i < plain.words.size(); ++i)
    appended.emplace_back(plain.words[i], plain.counts[i]);
  return appended;
}

}  // namespace words::testing_models
