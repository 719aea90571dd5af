#include "words/isolation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <vector>

#include "pacing/cpu_features.h"
#include "test_support/samples.h"
#include "words/internal/tuning.h"
#include "words/internal/word_scan.h"
#include "words/words_testing.h"

namespace words {
namespace {

using namespace testing_models;

// The scans that IsolateWords may use: the baseline one, and the AVX2 one on
// a machine that has it.
using ScanFunction = void (*)(std::string_view, PackedStrings&);
std::vector<std::pair<const char*, ScanFunction>> ScanFunctions() {
  std::vector<std::pair<const char*, ScanFunction>> functions = {
      {"baseline", &internal::IsolateWordsBaseline}};
#if defined(__x86_64__)
  if (pacing::HasAvx2()) functions.emplace_back("AVX2", &internal::IsolateWordsAvx2);
#endif
  return functions;
}

Words ScanWith(ScanFunction scan, std::string_view text) {
  PackedStrings list;
  scan(text, list);
  return list.ToVector();
}

struct ScanCase {
  const char* name;
  std::string text;
  Words words;
  friend void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }
};

class ScanTest : public testing::TestWithParam<ScanCase> {};

TEST_P(ScanTest, ListsTheWordsOfFiveBytesOrMore) {
  EXPECT_EQ(IsolateWords(GetParam().text).ToVector(), GetParam().words);
  for (const auto& [name, scan] : ScanFunctions())
    EXPECT_EQ(ScanWith(scan, GetParam().text), GetParam().words) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScanTest,
    testing::Values(
        ScanCase{"Empty", "", {}}, ScanCase{"FourBytesDroppedFiveListed", "casa canto ", {"canto"}},
        ScanCase{"Apostrophe", "l'albero ", {"albero"}},
        ScanCase{"RightSingleQuote",
                 "l\x92"
                 "albero ",
                 {"albero"}},
        ScanCase{"LeftSingleQuoteIsAWordByte",
                 "l\x91"
                 "albero ",
                 {"l\x91"
                  "albero"}},
        ScanCase{"DigitsCutAWord", "anno2000 ", {}},
        ScanCase{"DigitsBetweenLongParts", "primo2secondo ", {"primo", "secondo"}},
        ScanCase{"TabInsideAWord", "tavolo\tsedia ", {"tavolo\tsedia"}},
        ScanCase{"CurlyDoubleQuotesKept", "\x93parola\x94 ", {"\x93parola\x94"}},
        ScanCase{"RunOfDelimiters", "prima,;  !?\r\n\r\nseconda.", {"prima", "seconda"}},
        ScanCase{"LastWordWithoutDelimiter", "uno ultima", {"ultima"}},
        ScanCase{"LastWordBeforeCrLf", "ultima\r\n", {"ultima"}},
        ScanCase{"AccentedLetters",
                 "citt\xe0 perch\xe9 \xc8"
                 "ccoci",
                 {"citt\xe0", "perch\xe9",
                  "\xc8"
                  "ccoci"}},
        ScanCase{"HighBytesAndSymbolsAreWordBytes",
                 "a_b#c <=>@x \x80\x81\xff\xfe\xfd",
                 {"a_b#c", "<=>@x", "\x80\x81\xff\xfe\xfd"}},
        ScanCase{"NulIsAWordByte", std::string("ab\0cd ", 6), {std::string("ab\0cd", 5)}},
        ScanCase{"CaseAndRepeatsKept", "Notte notte Notte", {"Notte", "notte", "Notte"}}),
    [](const testing::TestParamInfo<ScanCase>& info) { return info.param.name; });

TEST(ScanTest, AppendsToWhatTheListHolds) {
  PackedStrings list{"prima"};
  IsolateWords("parola parola", list);
  IsolateWords("parola", list);
  IsolateWords(std::string_view(), list);  // no text at all, not even a pointer
  EXPECT_EQ(list.ToVector(), (Words{"prima", "parola", "parola", "parola"}));
}

// The scan done the plain way, one byte at a time, with the delimiters
// written out by hand.
Words PlainScan(const std::string& text) {
  const std::string delimiters = std::string("\n\r !\"$%'()*+,-./0123456789:;?\x92");
  Words words;
  std::string word;
  for (char c : text + " ") {
    if (delimiters.find(c) == std::string::npos) {
      word += c;
    } else {
      if (word.size() >= 5) words.push_back(word);
      word.clear();
    }
  }
  return words;
}

TEST(ScanTest, AgreesWithAPlainScanOnRandomTexts) {
  // Every kind of byte, with words long and short enough to cross the
  // scanner's 64-byte blocks in every way; some texts run over several
  // kilobytes, with words of hundreds of bytes and more, which cross the
  // kilobytes it hands over to the list at a time.
  const std::string bytes = std::string(
                                "aZ#&_\t\x91\x93\xe0\xff\x7f@[ \n\r.,'\x92"
                                "09?;",
                                25) +
                            '\0';
  std::mt19937 rng(4242);
  for (int round = 0; round < 2000; ++round) {
    const bool long_text = round % 8 == 0;
    std::string text(std::uniform_int_distribution<int>(0, long_text ? 5000 : 300)(rng), ' ');
    const int word_bias = round % 16 == 0 ? 1500 : std::uniform_int_distribution<int>(1, 12)(rng);
    for (char& c : text) {
      const bool word_byte = std::uniform_int_distribution<int>(0, word_bias)(rng) != 0;
      c = word_byte ? bytes[std::uniform_int_distribution<int>(0, 11)(rng)]
                    : bytes[std::uniform_int_distribution<int>(12, 25)(rng)];
    }
    const Words plain = PlainScan(text);
    for (const auto& [name, scan] : ScanFunctions())
      ASSERT_EQ(ScanWith(scan, text), plain) << name << ", round " << round;
    PackedStrings pieces;
    const std::size_t piece_bytes = std::uniform_int_distribution<std::size_t>(1, 70)(rng);
    for (std::size_t done = 0; done < text.size();)
      done = IsolateWordsPiece(text, done, piece_bytes, pieces);
    ASSERT_EQ(pieces, IsolateWords(text)) << "round " << round << ", pieces of " << piece_bytes;
  }
}

// Cutting the text for several cores. Each case cuts where it says; every
// cut is also tried one byte before and after, so that a cut lands next to
// each delimiter and inside words.
struct CutCase {
  const char* name;
  std::string text;
  std::vector<std::size_t> cuts;
  Words words;
  friend void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }
};

class PiecesTest : public testing::TestWithParam<CutCase> {};

Words IsolateInPieces(const std::string& text, const std::vector<std::size_t>& cuts,
                      std::size_t progress_bytes = 3) {
  PackedStrings out{"prima"};
  std::atomic<std::size_t> done{0};
  IsolateWordsInPieces(text, cuts, progress_bytes, done, out);
  EXPECT_EQ(done.load(), text.size());
  Words words = out.ToVector();
  EXPECT_EQ(words.front(), "prima");  // what the list held stays first
  words.erase(words.begin());
  return words;
}

TEST_P(PiecesTest, ListsWhatOneScanLists) {
  const CutCase& c = GetParam();
  ASSERT_EQ(IsolateWords(c.text).ToVector(), c.words);
  EXPECT_EQ(IsolateInPieces(c.text, c.cuts), c.words);
  for (int shift : {-1, 1}) {
    std::vector<std::size_t> moved;
    for (std::size_t cut : c.cuts) moved.push_back(cut == 0 && shift < 0 ? 0 : cut + shift);
    EXPECT_EQ(IsolateInPieces(c.text, moved), c.words) << "cuts moved by " << shift;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PiecesTest,
    testing::Values(
        CutCase{"EmptyText", "", {0}, {}},
        CutCase{"OnePiece", "primo secondo", {}, {"primo", "secondo"}},
        CutCase{"CutAfterABlank", "primo secondo", {6}, {"primo", "secondo"}},
        CutCase{"CutBeforeABlank", "primo secondo", {5}, {"primo", "secondo"}},
        CutCase{"CutInsideAWord", "primo secondo tre", {9}, {"primo", "secondo"}},
        CutCase{"CutAtEachSeparator",
                "uno,primo.secondo\r\nterzino;quarto",
                {3, 4, 9, 10, 17, 18, 19, 26, 27},
                {"primo", "secondo", "terzino", "quarto"}},
        CutCase{"FourAndFiveBytesAtACut",
                "casa canto casa canto",
                {4, 5, 10, 15, 16},
                {"canto", "canto"}},
        CutCase{"FiveBytesSplitEveryWay", "canto", {1, 2, 3, 4}, {"canto"}},
        CutCase{"EmptyPieces", "primo  secondo", {0, 0, 6, 6, 7, 7, 14, 14}, {"primo", "secondo"}},
        CutCase{"CutsOutOfOrderAndPastTheEnd",
                "primo secondo terzo",
                {12, 3, 40, 7},
                {"primo", "secondo", "terzo"}},
        CutCase{"EndWithoutDelimiter", "uno ultima", {2, 8, 10}, {"ultima"}},
        CutCase{"NoDelimiterAtAll", "parolalunghissima", {3, 9}, {"parolalunghissima"}},
        CutCase{"RightSingleQuoteAtACut",
                "l\x92"
                "albero",
                {1, 2},
                {"albero"}}),
    [](const testing::TestParamInfo<CutCase>& info) { return info.param.name; });

TEST(PiecesTest, CutPositionsSplitEvenly) {
  EXPECT_EQ(CutPositions("", 1), (std::vector<std::size_t>{0}));
  EXPECT_EQ(CutPositions("abcdefghij", 0), (std::vector<std::size_t>{10}));
  EXPECT_EQ(CutPositions("abcdefghij", 3), (std::vector<std::size_t>{3, 6, 10}));
  EXPECT_EQ(CutPositions("ab", 4), (std::vector<std::size_t>{0, 1, 1, 2}));
}

// Memory running out on a piece's thread reaches the caller as std::bad_alloc,
// once every thread has stopped: a child process capped in address space
// scans a text whose pieces' lists cannot all be mapped.
TEST(PiecesTest, MemoryRunningOutOnAPieceReachesTheCaller) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer maps terabytes of shadow memory";
#endif
  EXPECT_EXIT(
      {
        std::string text;
        for (int i = 0; i < 4 << 20; ++i) text += "parola, ";
        PackedStrings out;
        // The first piece's room is there already: the failure comes on
        // another piece.
        out.Reserve(text.size(), 2 * text.size());
        std::atomic<std::size_t> done{0};
        const test_support::AddressSpaceCap cap(std::size_t{24} << 20);
        if (!cap.Holds()) std::_Exit(3);
        try {
          IsolateWordsInPieces(text, CutPositions(text, 4), 1 << 20, done, out);
          std::_Exit(4);
        } catch (const std::bad_alloc&) {
        }
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
}

// Each piece's thread keeps forms of its own; the joined list keeps a form
// that it holds once, however many pieces hold it too. Where the threads of
// a stretch meet depends on how fast each runs, so the first piece may list
// few of the text's words: the list is given the 40 words of each round
// before the text is cut. A thread's list whose words all differ keeps no
// shared forms and brings its own; each word stands twice in a row, so such
// a list holds at most two words, where a join that shared nothing would
// bring all 40 forms again with each list.
TEST(PiecesTest, JoinedPiecesKeepTheirCommonFormsOnce) {
  std::string round;
  for (int w = 0; w < 40; ++w) {
    const std::string word = std::string("parola") + char('a' + w % 10) + char('a' + w / 10);
    round += word + " " + word + " ";
  }
  std::string text;
  for (int r = 0; r < 1000; ++r) text += round;
  text += "ultima ";
  for (std::size_t pieces : {1, 2, 3, 8}) {
    PackedStrings out = IsolateWords(round);
    ASSERT_EQ(out.forms(), 40u);
    std::atomic<std::size_t> done{0};
    IsolateWordsInPieces(text, CutPositions(text, pieces), 64, done, out);
    ASSERT_EQ(out, IsolateWords(round + text)) << pieces << " pieces";
    // Two threads a stretch of two pieces, one a piece left over.
    const std::size_t lists = 2 * ((pieces + 1) / 2);
    EXPECT_LE(out.forms(), 41u + 2 * lists) << pieces << " pieces";
  }
}

// One piece a core, at least two, at most one a kBytesPerPiece.
TEST(PiecesTest, PiecesFollowCoresAndSize) {
  struct Case {
    std::size_t bytes, cores, pieces;
  };
  const std::size_t kMb = std::size_t{1} << 20;
  for (const Case& c : {Case{0, 1, 1}, Case{0, 0, 1}, Case{0, 2, 2}, Case{10 * kMb, 15, 2},
                        Case{100 * kMb, 15, 2}, Case{3 * internal::kBytesPerPiece, 15, 3},
                        Case{1000 * kMb, 15, 15}, Case{1000 * kMb, 2, 2}, Case{1000 * kMb, 1, 1}}) {
    EXPECT_EQ(IsolationPieces(c.bytes, c.cores), c.pieces)
        << c.bytes << " bytes on " << c.cores << " cores";
  }
}

// Random texts cut in random places into 1 to 9 pieces.
TEST(PiecesTest, AgreesWithOneScanOnRandomTexts) {
  const std::string bytes("abcXYZ\xe0\x91 \n\r.,'\x92", 15);
  std::mt19937 rng(1818);
  for (int round = 0; round < 2000; ++round) {
    std::string text(std::uniform_int_distribution<int>(0, 200)(rng), ' ');
    for (char& c : text) c = bytes[std::uniform_int_distribution<std::size_t>(0, 14)(rng)];
    std::vector<std::size_t> cuts(std::uniform_int_distribution<int>(0, 8)(rng));
    for (std::size_t& cut : cuts) cut = std::uniform_int_distribution<std::size_t>(0, 210)(rng);
    std::sort(cuts.begin(), cuts.end());
    ASSERT_EQ(IsolateInPieces(text, cuts, 1 + round % 50), IsolateWords(text).ToVector())
        << "round " << round;
  }
}

// As a window runs it: on one core or several, the words of one scan, and
// progress that reaches the text's size.
TEST(PiecesTest, WithProgressListsWhatOneScanLists) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "parola" + std::to_string(i % 37) + ", ";
  for (std::size_t cores : {1, 2, 3}) {
    PackedStrings out;
    std::atomic<std::size_t> done{0};
    IsolateWordsWithProgress(text, cores, done, out);
    EXPECT_EQ(out, IsolateWords(text)) << cores << " cores";
    EXPECT_EQ(done.load(), text.size()) << cores << " cores";
  }
}

}  // namespace
}  // namespace words
