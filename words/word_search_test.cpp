#include "words/word_search.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <stop_token>
#include <string>
#include <vector>

#include "words/word_lists.h"

namespace words {
namespace {

struct FindCase {
  const char* name;
  std::string text;
  std::string word;
  std::size_t from;
  std::size_t expected;
  friend void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }
};

class FindWholeWordTest : public testing::TestWithParam<FindCase> {};

// Every case is also run with the text cut into two pieces at every place,
// as a gap buffer holds it, so that each occurrence straddles the cut once.
TEST_P(FindWholeWordTest, FindsTheWordAsTheScanCutsIt) {
  const FindCase& c = GetParam();
  const std::string_view text = c.text;
  EXPECT_EQ(FindNextWholeWord(text, {}, c.word, c.from), c.expected) << "in one piece";
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    EXPECT_EQ(FindNextWholeWord(text.substr(0, cut), text.substr(cut), c.word, c.from), c.expected)
        << "cut at " << cut;
  }
}

// The separators, each between two occurrences of the word: the word stands
// whole beside every one of them.
std::vector<FindCase> BesideEachDelimiter() {
  std::vector<FindCase> cases;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    if (byte != ' ' && !IsSeparator(byte)) continue;
    const std::string d(1, static_cast<char>(byte));
    cases.push_back({"", "xx" + d + "parola" + d + "parola" + d, "parola", 4, 3 + 7});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindWholeWordTest,
    testing::Values(
        FindCase{"WholeText", "parola", "parola", 0, 0},
        FindCase{"AtTheStart", "parola e altro", "parola", 0, 0},
        FindCase{"AtTheEnd", "altro e parola", "parola", 0, 8},
        FindCase{"InsideALongerWordIsNoMatch", "paroladi parolaccia riparola", "parola", 0,
                 kNotFound},
        FindCase{"PartOfALongerWordSkipped", "paroladi parola", "parola", 0, 9},
        FindCase{"BeforeCrLf", "prima\r\nparola\r\n", "parola", 0, 7},
        FindCase{"BetweenCrLfs", "parola\r\nparola\r\nparola", "parola", 1, 8},
        FindCase{"CaseFolded", "xx PaRoLA.", "parOLA", 0, 3},
        FindCase{"AccentedLettersKeepTheirCase", "\xc8stato \xe8stato", "\xe8stato", 0, 7},
        FindCase{"TabIsAWordByte", "tavolo\tsedia sedia", "sedia", 0, 13},
        FindCase{"CurlyQuotesAreWordBytes", "\x93parola\x94 parola", "parola", 0, 9},
        FindCase{"RightQuoteSeparates", "l\x92parola", "parola", 0, 2},
        FindCase{"DigitsSeparate", "2024parola99", "parola", 0, 4},
        FindCase{"NextAfterFrom", "parola parola parola", "parola", 1, 7},
        FindCase{"FromAtAnOccurrence", "parola parola", "parola", 7, 7},
        FindCase{"WrapsRoundToTheFirst", "parola xx parola yy", "parola", 11, 0},
        FindCase{"WrapsRoundFromPastTheEnd", "xx parola", "parola", 99, 3},
        FindCase{"OnlyOccurrenceFoundFromInsideIt", "xx parola yy", "parola", 5, 3},
        FindCase{"NotThere", "parole parolo", "parola", 0, kNotFound},
        FindCase{"EmptyText", "", "parola", 0, kNotFound},
        FindCase{"EmptyWord", "parola", "", 0, kNotFound},
        FindCase{"WordLongerThanText", "par", "parola", 0, kNotFound},
        FindCase{"NulIsAWordByte", std::string("a\0parola parola", 15), "parola", 0, 9},
        FindCase{"OneByteWord", "a ab ba a", "A", 1, 8},
        FindCase{"ManyNearMissesThenOne",
                 std::string(100, 'p') + " parolx Parola" + std::string(40, 'a') + " PAROLA!",
                 "parola", 0, 155}),
    [](const testing::TestParamInfo<FindCase>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(Delimiters, FindWholeWordTest, testing::ValuesIn(BesideEachDelimiter()),
                         [](const testing::TestParamInfo<FindCase>& info) {
                           return "Byte" +
                                  std::to_string(static_cast<unsigned char>(info.param.text[2]));
                         });

// A long search cut into ranges of starts finds what one search finds,
// including an occurrence that starts in one range and runs into the next.
TEST(FindWholeWordTest, RangesOfStartsAddUp) {
  const std::string text = "xx parola yy parola";
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    std::size_t found = FindWholeWord(text, {}, "parola", 4, cut);
    if (found == kNotFound)
      found = FindWholeWord(text, {}, "parola", std::max<std::size_t>(cut, 4), text.size());
    EXPECT_EQ(found, 13u) << "ranges cut at " << cut;
  }
  EXPECT_EQ(FindWholeWord(text, {}, "parola", 0, 4), 3u);
  EXPECT_EQ(FindWholeWord(text, {}, "parola", 0, 3), kNotFound);
}

// The search done the plain way: at every place, the word's key, whole, with
// the scan's delimiters (written out by hand) or an edge on both sides.
std::size_t PlainFind(const std::string& text, const std::string& word, std::size_t from) {
  const std::string delimiters = std::string("\n\r !\"$%'()*+,-./0123456789:;?\x92");
  auto delimiter = [&](std::size_t i) { return delimiters.find(text[i]) != std::string::npos; };
  auto at = [&](std::size_t i) {
    return i + word.size() <= text.size() &&
           WordKey(text.substr(i, word.size())) == WordKey(word) && (i == 0 || delimiter(i - 1)) &&
           (i + word.size() == text.size() || delimiter(i + word.size()));
  };
  if (word.empty()) return kNotFound;
  for (std::size_t i = std::min(from, text.size()); i < text.size(); ++i) {
    if (at(i)) return i;
  }
  for (std::size_t i = 0; i < std::min(from, text.size()); ++i) {
    if (at(i)) return i;
  }
  return kNotFound;
}

TEST(FindWholeWordTest, AgreesWithAPlainSearchOnRandomTexts) {
  // Few letters in both cases, so that near misses and case twins abound, and
  // texts long enough for the 16-byte blocks of the fast path.
  const std::string bytes("aAbB\xe0\xc0_ .\r\n9\x92\0", 14);
  std::mt19937 rng(17);
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n)(rng); };
  for (int round = 0; round < 3000; ++round) {
    std::string text(pick(200), ' ');
    for (char& c : text) c = bytes[pick(rng() % 3 == 0 ? 13 : 5)];
    std::string word(1 + pick(5), ' ');
    for (char& c : word) c = bytes[pick(5)];
    const std::size_t from = pick(text.size() + 2);
    const std::size_t cut = pick(text.size());
    const std::string_view whole = text;
    const std::size_t expected = PlainFind(text, word, from);
    ASSERT_EQ(FindNextWholeWord(whole.substr(0, cut), whole.substr(cut), word, from), expected)
        << "round " << round << ": \"" << word << "\" in \"" << text << "\" from " << from
        << ", cut at " << cut;
    // A piece at a time, round past the end: the same, and the progress
    // counts each start looked at once, all of them when there is none.
    const std::size_t piece = 1 + pick(8);
    std::atomic<std::size_t> done{0};
    ASSERT_EQ(internal::FindNextWholeWordInPieces(whole.substr(0, cut), whole.substr(cut), word,
                                                  from, piece, done, {}),
              expected)
        << "round " << round << ", pieces of " << piece;
    ASSERT_LE(done.load(), text.size());
    if (expected == kNotFound) {
      ASSERT_EQ(done.load(), text.size()) << "round " << round;
    }
  }
}

// Asked to stop, the search in pieces stops before its next piece and finds
// nothing, however near the word is; not asked, it finds it round past the
// end.
TEST(FindWholeWordTest, SearchInPiecesStopsWhenAsked) {
  const std::string text = "parola altro testo ancora";
  std::atomic<std::size_t> done{0};
  std::stop_source stopped;
  stopped.request_stop();
  EXPECT_EQ(
      internal::FindNextWholeWordInPieces(text, "", "parola", 3, 4, done, stopped.get_token()),
      kNotFound);
  EXPECT_EQ(done.load(), 0u);
  std::stop_source going_on;
  EXPECT_EQ(
      internal::FindNextWholeWordInPieces(text, "", "parola", 3, 4, done, going_on.get_token()),
      0u);
  EXPECT_EQ(done.load(), text.size());
  done = 0;
  EXPECT_EQ(FindNextWholeWordInPieces(text, "", "testo", 0, done), 13u);
  EXPECT_FALSE(SearchShowsProgress(text.size()));
}

}  // namespace
}  // namespace words
