/*
 * Generates the benchmark texts and word lists from one pseudo-random stream per call. The seeded
 * generator first builds a vocabulary, then the same generator picks words from it, along with
 * punctuation, capitals and line lengths. Each draw advances shared state, so adding, removing or
 * reordering one changes everything generated after it. The distinct-word generators skip the
 * vocabulary and compute their keys from the index instead.
 */
#include "bench/corpus.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

namespace bench {
namespace {

// Pass it by reference: a copy would replay the same numbers instead of continuing the stream.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {  // splitmix64
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // n must not be zero, since it is the divisor.
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
  // Keeps the top 53 bits, as many as a double holds exactly, so the result is at least 0 and
  // strictly below 1.
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

 private:
  std::uint64_t state_;
};

constexpr std::array<std::string_view, 40> kSyllables = {
    "ca", "to", "re",  "la", "pi",  "ne",  "stro", "gli", "zio", "ri",   "per", "con", "an", "mo",
    "ta", "se", "vi",  "do", "no",  "che", "spe",  "ran", "ze",  "val",  "le",  "men", "te", "for",
    "tu", "na", "bel", "lo", "gio", "chi", "sa",   "ven", "ti",  "quan", "dro", "sce"};
constexpr std::array<std::string_view, 6> kAccentedEndings = {"\xe0", "\xe8", "\xe9",
                                                              "\xec", "\xf2", "\xf9"};
constexpr std::array<std::string_view, 8> kShortWords = {"e",   "di",  "il",  "la",
                                                         "che", "non", "per", "un"};
constexpr std::array<std::string_view, 4> kElisions = {"l'", "dell'", "un'", "l\x92"};

class Vocabulary {
 public:
  Vocabulary(std::size_t size, Random& rng) {
    words_.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
      std::string w;
      // Two to five syllables. Nothing checks for duplicates, so two ranks can hold the same word.
      const std::size_t syllables = 2 + rng.Below(4);
      for (std::size_t s = 0; s < syllables; ++s) w += kSyllables[rng.Below(kSyllables.size())];
      if (rng.Below(12) == 0) w += kAccentedEndings[rng.Below(kAccentedEndings.size())];
      words_.push_back(std::move(w));
    }
    // Zipf weights 1/rank, as a cumulative table to sample by binary search.
    cumulative_.reserve(size);
    double total = 0;
    for (std::size_t r = 1; r <= size; ++r)
      cumulative_.push_back(total += 1.0 / static_cast<double>(r));
  }
  const std::string& Draw(Random& rng) const {
    const double x = rng.Unit() * cumulative_.back();
    // Finds the first running total above x. With three words the totals are 1, 1.5 and 1.83; x =
    // 1.2 gives index 1, the second word. Rounding can bring x up to the last total, hence the
    // clamp below.
    const auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), x);
    return words_[std::min<std::size_t>(it - cumulative_.begin(), words_.size() - 1)];
  }

 private:
  std::vector<std::string> words_;
  std::vector<double> cumulative_;
};

// The constant 200 keeps the vocabulary non-empty even for zero words, which Draw relies on. For
// 10,000 words the result is 200 + 30 * 100 = 3,200.
std::size_t VocabularySize(std::size_t words) {
  return 200 + static_cast<std::size_t>(30 * std::sqrt(static_cast<double>(words)));
}

}  // namespace

std::string MakeProse(std::size_t bytes, std::uint64_t seed) {
  Random rng(seed);
  const Vocabulary vocabulary(VocabularySize(bytes / 6), rng);
  std::string text;
  text.reserve(bytes + 128);
  // The target is tested only after a whole word and its mark, so a line may run past it by part
  // of a word.
  std::size_t line_start = 0, line_length = 50 + rng.Below(41);
  bool sentence_start = true;
  while (text.size() < bytes) {
    const std::size_t pick = rng.Below(100);
    std::string word;
    if (pick < 35) {
      word = kShortWords[rng.Below(kShortWords.size())];
    } else if (pick < 38) {
      word = std::string(kElisions[rng.Below(kElisions.size())]) + vocabulary.Draw(rng);
    } else if (pick < 39) {
      word = std::to_string(rng.Below(2100));
    } else {
      word = vocabulary.Draw(rng);
    }
    // Numbers keep their digits, yet still use up the sentence start: the word after one stays
    // lower case.
    if (sentence_start && word[0] >= 'a' && word[0] <= 'z')
      word[0] = static_cast<char>(word[0] - 32);
    sentence_start = false;
    text += word;
    const std::size_t mark = rng.Below(100);
    if (mark < 8) {
      text += '.';
      sentence_start = true;
    } else if (mark < 14) {
      text += ',';
    } else if (mark < 15) {
      text += rng.Below(2) ? '?' : '!';
      sentence_start = true;
    }
    if (text.size() - line_start >= line_length) {
      text += "\r\n";
      line_start = text.size();
      line_length = 50 + rng.Below(41);
    } else {
      text += ' ';
    }
  }
  text += "\r\n";
  return text;
}

containers::PackedStrings MakeWordList(std::size_t count, std::uint64_t seed) {
  Random rng(seed);
  const Vocabulary vocabulary(VocabularySize(count), rng);
  containers::PackedStrings list;
  list.Reserve(count, count * 10);
  for (std::size_t i = 0; i < count; ++i) {
    std::string word = vocabulary.Draw(rng);
    // Draw returns a reference into the vocabulary, so the change is made on a copy. Every
    // syllable starts with a lower-case ASCII letter, so subtracting 32 needs no check here.
    if (rng.Below(10) == 0) word[0] = static_cast<char>(word[0] - 32);  // sentence starts
    list.PushBack(word);
  }
  return list;
}

containers::PackedStrings MakeDistinctWordList(std::size_t count, std::uint64_t seed) {
  constexpr std::uint64_t kFiveLetters = 26ULL * 26 * 26 * 26 * 26;
  Random rng(seed);
  containers::PackedStrings list;
  list.Reserve(count, count * 9);
  std::string word;
  for (std::size_t i = 0; i < count; ++i) {
    // Multiplying by a number prime to 26 permutes 0 .. 26^5 - 1.
    std::uint64_t number = (i * 7'368'787ULL + 1'234'567ULL) % kFiveLetters;
    const std::uint64_t bits = rng.Next();
    // The low three bits set the length, 5 to 12; the capitals use bits 8 to 19, so the two don't
    // overlap.
    word.assign(5 + bits % 8, ' ');
    for (std::size_t j = 0; j < word.size(); ++j) {
      int letter;
      if (j < 5) {
        // Lowest digit first: for i = 0 the number 1,234,567 gives 9, 7, 6, 18, 2, which spells
        // "jhgsc" before capitals.
        letter = static_cast<int>(number % 26);
        number /= 26;
      } else {
        letter = static_cast<int>(rng.Below(26));
      }
      const bool capital = (bits >> (8 + j)) & 1;
      word[j] = static_cast<char>((capital ? 'A' : 'a') + letter);
    }
    list.PushBack(word);
  }
  return list;
}

std::string MakeDistinctWords(std::size_t count, std::uint64_t seed) {
  const containers::PackedStrings list = MakeDistinctWordList(count, seed);
  std::string text;
  // One separator byte per word, one more for each tenth word's CR LF, and two for the final
  // break: 25 words need 25 + 2 + 2 = 29.
  text.reserve(list.byte_size() + list.size() + list.size() / 10 + 2);
  for (std::size_t i = 0; i < list.size(); ++i) {
    text += list[i];
    text += (i + 1) % 10 == 0 ? "\r\n" : " ";
  }
  text += "\r\n";
  return text;
}

}  // namespace bench
