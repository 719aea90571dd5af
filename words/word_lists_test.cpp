#include "words/word_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "test_support/samples.h"
#include "words/word_keys.h"

namespace words {
namespace {

using Words = std::vector<std::string>;

// The separators written out one by one, independently of the scanner's table.
const std::set<int> kSeparators = {0x0A, 0x0D, 0x21, 0x22, 0x24, 0x25, 0x27, 0x28, 0x29, 0x2A,
                                   0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32, 0x33, 0x34,
                                   0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3F, 0x92};

TEST(IsSeparatorTest, MatchesTheSeparatorSetForEveryByte) {
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(IsSeparator(static_cast<unsigned char>(byte)), kSeparators.count(byte) == 1)
        << "byte 0x" << std::hex << byte;
  }
}

// The scan finds the delimiters of 64 bytes at once, with SSE2 where the
// machine has it and through a table elsewhere. Both ways, every byte value in
// every lane, beside neighbours of every kind, then random blocks.
std::uint64_t ExpectedMask(const unsigned char* block) {
  std::uint64_t mask = 0;
  for (int i = 0; i < 64; ++i) {
    if (block[i] == ' ' || kSeparators.count(block[i]) == 1) mask |= std::uint64_t{1} << i;
  }
  return mask;
}

using MaskFunction = std::uint64_t (*)(const unsigned char*);
std::vector<std::pair<const char*, MaskFunction>> MaskFunctions() {
  std::vector<std::pair<const char*, MaskFunction>> functions = {
      {"table", &internal::DelimiterMaskPortable}};
#if defined(__SSE2__)
  functions.emplace_back("SSE2", &internal::DelimiterMaskSse2);
#endif
#if defined(__x86_64__)
  if (internal::ScanWithAvx2()) functions.emplace_back("AVX2", &internal::DelimiterMaskAvx2);
#endif
  return functions;
}

// The scans that IsolateWords may use: the baseline one, and the AVX2 one on
// a machine that has it.
using ScanFunction = void (*)(std::string_view, PackedStrings&);
std::vector<std::pair<const char*, ScanFunction>> ScanFunctions() {
  std::vector<std::pair<const char*, ScanFunction>> functions = {
      {"baseline", &internal::IsolateWordsBaseline}};
#if defined(__x86_64__)
  if (internal::ScanWithAvx2()) functions.emplace_back("AVX2", &internal::IsolateWordsAvx2);
#endif
  return functions;
}

Words ScanWith(ScanFunction scan, std::string_view text) {
  PackedStrings list;
  scan(text, list);
  return list.ToVector();
}

TEST(DelimiterMaskTest, EveryByteInEveryLane) {
  unsigned char block[64];
  for (const auto& [name, mask_of] : MaskFunctions()) {
    for (int lane = 0; lane < 64; ++lane) {
      for (int byte = 0; byte < 256; ++byte) {
        for (int i = 0; i < 64; ++i) block[i] = static_cast<unsigned char>(byte * 7 + i * 37);
        block[lane] = static_cast<unsigned char>(byte);
        ASSERT_EQ(mask_of(block), ExpectedMask(block))
            << name << ": byte 0x" << std::hex << byte << " in lane " << std::dec << lane;
      }
    }
  }
}

TEST(DelimiterMaskTest, RandomBlocks) {
  std::mt19937 rng(64);
  unsigned char block[64];
  for (const auto& [name, mask_of] : MaskFunctions()) {
    for (int round = 0; round < 20000; ++round) {
      for (unsigned char& c : block) c = static_cast<unsigned char>(rng());
      ASSERT_EQ(mask_of(block), ExpectedMask(block)) << name << ", round " << round;
    }
  }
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
// that the first piece holds once, however many pieces hold it too. The
// text's 40 words all stand in its first piece, then over and over; one more
// stands only in the last piece.
TEST(PiecesTest, JoinedPiecesKeepTheirCommonFormsOnce) {
  std::string text;
  for (int round = 0; round < 2000; ++round) {
    for (int w = 0; w < 40; ++w)
      text += std::string("parola") + char('a' + w % 10) + char('a' + w / 10) + " ";
  }
  text += "ultima";
  for (std::size_t pieces : {1, 2, 3, 8}) {
    PackedStrings out;
    std::atomic<std::size_t> done{0};
    IsolateWordsInPieces(text, CutPositions(text, pieces), 64, done, out);
    ASSERT_EQ(out, IsolateWords(text)) << pieces << " pieces";
    EXPECT_EQ(out.forms(), 41u) << pieces << " pieces";
  }
}

// One piece a core, at least two, at most one a kBytesPerPiece.
TEST(PiecesTest, PiecesFollowCoresAndSize) {
  struct Case {
    std::size_t bytes, cores, pieces;
  };
  const std::size_t kMb = std::size_t{1} << 20;
  for (const Case& c : {Case{0, 1, 1}, Case{0, 0, 1}, Case{0, 2, 2}, Case{10 * kMb, 15, 2},
                        Case{100 * kMb, 15, 2}, Case{3 * kBytesPerPiece, 15, 3},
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

TEST(WordKeyTest, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(WordKey("azAZ@[`{\xe8\xc8"), "AZAZ@[`{\xe8\xc8");
}

// Keys compared as whole strings of unsigned bytes: the plain definition.
int PlainCompare(const std::string& a, const std::string& b) {
  const int c = WordKey(a).compare(WordKey(b));
  return (c > 0) - (c < 0);
}

TEST(CompareKeysTest, Examples) {
  EXPECT_LT(CompareKeys("Casal", "casale"), 0);
  EXPECT_LT(CompareKeys("Zebra", "zucca"), 0);
  EXPECT_EQ(CompareKeys("NOTTE", "notte"), 0);
  EXPECT_LT(CompareKeys("zzzzzzzz", "_parola"), 0);
  EXPECT_LT(CompareKeys("zucca",
                        "\xc8"
                        "ccoci"),
            0);
  EXPECT_NE(CompareKeys("\xe8", "\xc8"), 0);  // accented letters keep their case
  EXPECT_LT(CompareKeys("abcdefgh", "abcdefghi"), 0);
  EXPECT_GT(CompareKeys("abcdefghij", "abcdefgh"), 0);
}

// Every pair of bytes at every place of an eight-byte load, in a partial
// load, a whole one and one followed by more: CompareKeys agrees with the
// keys compared as strings, and words with equal keys hash alike and are
// found equal by NotInList and the ordering.
TEST(CompareKeysTest, EveryBytePairAtEveryOffset) {
  const std::string before =
      "mA\xe0z@\x7f"
      "Z`";
  const std::string after("q\x80{Yb[\0a~", 9);
  for (std::size_t offset = 0; offset < 8; ++offset) {
    for (std::size_t tail : {std::size_t{0}, std::size_t{3}, std::size_t{9}}) {
      std::string x = before.substr(0, offset) + ' ' + after.substr(0, tail);
      std::string y = x;
      const std::string shorter = before.substr(0, offset);
      for (int a = 0; a < 256; ++a) {
        x[offset] = static_cast<char>(a);
        ASSERT_EQ(CompareKeys(x, shorter), 1) << "byte 0x" << std::hex << a << " at " << offset;
        ASSERT_EQ(CompareKeys(shorter, x), -1) << "byte 0x" << std::hex << a << " at " << offset;
        for (int b = 0; b < 256; ++b) {
          y[offset] = static_cast<char>(b);
          const int expected = PlainCompare(x, y);
          ASSERT_EQ(CompareKeys(x, y), expected)
              << "bytes 0x" << std::hex << a << " and 0x" << b << " at " << std::dec << offset
              << ", " << tail << " bytes after";
          if (expected != 0) continue;
          ASSERT_EQ(internal::HashKey(x), internal::HashKey(y))
              << "bytes 0x" << std::hex << a << " and 0x" << b << " at " << std::dec << offset;
          ASSERT_FALSE(NotInList(y, PackedStrings{x}));
          ASSERT_EQ(OrderWords(PackedStrings{x, y}, {}).ToVector(), Words{x});
          ASSERT_EQ(OrderWords(PackedStrings{y}, PackedStrings{x}).size(), 0u);
        }
      }
    }
  }
}

TEST(NotInListTest, ComparesKeys) {
  const PackedStrings list{"Albero", "casale"};
  EXPECT_FALSE(NotInList("albero", list));
  EXPECT_FALSE(NotInList("CASALE", list));
  EXPECT_TRUE(NotInList("Casal", list));
  EXPECT_TRUE(NotInList("alberi", PackedStrings{}));
}

struct OrderCase {
  const char* name;
  Words word_list;
  Words ordered_before;
  Words appended;
  friend void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }
};

class OrderTest : public testing::TestWithParam<OrderCase> {};

PackedStrings Pack(const Words& words) {
  PackedStrings packed;
  for (const std::string& w : words) packed.PushBack(w);
  return packed;
}

TEST_P(OrderTest, AppendsEachNewKeyOnceInKeyOrder) {
  const OrderCase& c = GetParam();
  EXPECT_EQ(OrderWords(Pack(c.word_list), Pack(c.ordered_before)).ToVector(), c.appended);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OrderTest,
    testing::Values(
        OrderCase{"Empty", {}, {"tenuto"}, {}},
        OrderCase{"TopmostFormWins",
                  {"Notte", "albero", "notte", "Casale"},
                  {},
                  {"albero", "Casale", "Notte"}},
        OrderCase{"PrefixFirst", {"casale", "Casal"}, {}, {"Casal", "casale"}},
        OrderCase{"CaseIgnored", {"zucca", "Zebra"}, {}, {"Zebra", "zucca"}},
        OrderCase{"SecondPressAddsNothing", {"Notte", "albero"}, {"albero", "Notte"}, {}},
        OrderCase{"NewWordsBelowInOrder",
                  {"Notte", "albero", "zanzara", "ALBERO", "barca"},
                  {"albero", "Notte"},
                  {"barca", "zanzara"}},
        OrderCase{"HighKeysOrderedToo",
                  {"\xc8"
                   "ccoci",
                   "_under", "\x93virgolette\x94", "{graffa", "Zzzzzzzzz", "ZZZZZZZZ_", "zzzzzzzz",
                   "Omero", "\xd2mero", "[quadra"},
                  {},
                  {"Omero", "zzzzzzzz", "Zzzzzzzzz", "ZZZZZZZZ_", "[quadra", "_under", "{graffa",
                   "\x93virgolette\x94",
                   "\xc8"
                   "ccoci",
                   "\xd2mero"}},
        OrderCase{
            "AccentedCaseNotFolded", {"\xe8stato", "\xc8stato"}, {}, {"\xc8stato", "\xe8stato"}}),
    [](const testing::TestParamInfo<OrderCase>& info) { return info.param.name; });

// The ordering done the slow, literal way: pass after pass, take the untaken
// word with the smallest key (the topmost on ties), append it unless the
// ordered list already holds its key. A pass ends the ordering only when it
// finds no untaken word.
Words LiteralOrder(const Words& word_list, const Words& ordered_before) {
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
std::vector<std::uint32_t> PlainCounts(const Words& word_list, const Words& appended) {
  std::vector<std::uint32_t> counts;
  for (const std::string& a : appended) {
    std::uint32_t n = 0;
    for (const std::string& w : word_list) n += WordKey(w) == WordKey(a);
    counts.push_back(n);
  }
  return counts;
}

struct CountCase {
  const char* name;
  Words word_list;
  Words ordered_before;
  std::vector<std::pair<std::string, std::uint32_t>> appended;
  friend void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }
};

class CountTest : public testing::TestWithParam<CountCase> {};

TEST_P(CountTest, CountsEachAppendedKeyInTheWordList) {
  const CountCase& c = GetParam();
  WordOrderer orderer(Pack(c.ordered_before));
  const PackedStrings list = Pack(c.word_list);  // kept until Finish, as the orderer asks
  orderer.Add(list, 0, list.size());
  const OrderedWords finished = orderer.Finish();
  std::vector<std::pair<std::string, std::uint32_t>> appended;
  for (std::size_t i = 0; i < finished.words.size(); ++i)
    appended.emplace_back(finished.words[i], finished.counts[i]);
  EXPECT_EQ(appended, c.appended);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CountTest,
    testing::Values(CountCase{"Empty", {}, {}, {}},
                    CountCase{"OnceEach", {"albero", "casale"}, {}, {{"albero", 1}, {"casale", 1}}},
                    CountCase{"CaseFoldedTogether",
                              {"Notte", "albero", "notte", "NOTTE", "Casale"},
                              {},
                              {{"albero", 1}, {"Casale", 1}, {"Notte", 3}}},
                    CountCase{"AccentedCaseCountedApart",
                              {"\xe8stato", "\xc8stato", "\xe8stato"},
                              {},
                              {{"\xc8stato", 1}, {"\xe8stato", 2}}},
                    CountCase{"PrefixCountedApart",
                              {"Casal", "casale", "casal"},
                              {},
                              {{"Casal", 2}, {"casale", 1}}},
                    // A second "Ordina ": the keys already ordered are neither appended
                    // nor counted; the new ones count every time they stand in the whole
                    // list, the words isolated before included.
                    CountCase{"SecondOrderingCountsOnlyNewKeys",
                              {"Notte", "albero", "notte", "barca", "ALBERO", "Barca", "zanzara"},
                              {"albero", "Notte"},
                              {{"barca", 2}, {"zanzara", 1}}}),
    [](const testing::TestParamInfo<CountCase>& info) { return info.param.name; });

// The same items kept as isolation keeps them, each form once: such a list is
// ordered by tallying its forms.
PackedStrings Interned(const PackedStrings& list) {
  PackedStrings out;
  for (std::size_t i = 0; i < list.size(); ++i) out.PushBackInterned(list[i]);
  return out;
}

// What "Ordina " appends when the keys are split in `parts` parts and the
// list is added `piece` words at a time.
OrderedWords OrderInParts(const PackedStrings& list, const PackedStrings& ordered,
                          std::size_t parts, std::size_t piece) {
  WordOrderer orderer(ordered, parts);
  for (std::size_t done = 0; done < list.size();) done = orderer.Add(list, done, piece);
  return orderer.Finish();
}

// The keys split among threads. Each thread hashes a stretch of each piece
// added, then takes in the words of its part stretch after stretch: with two
// parts and a piece of four words the stretches are words 0-1 and 2-3. Each
// case runs with 2 to 5 parts, the whole list at once and a word at a time,
// and must give what one core gives. The cases are counting cases.
using SplitCase = CountCase;

class SplitTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, GivesWhatOneCoreGives) {
  const SplitCase& c = GetParam();
  const PackedStrings plain = Pack(c.word_list);
  const PackedStrings interned = Interned(plain);
  const PackedStrings ordered = Pack(c.ordered_before);
  for (const PackedStrings* list : {&plain, &interned}) {
    for (std::size_t parts = 1; parts <= 5; ++parts) {
      for (std::size_t piece : {c.word_list.size() + 1, std::size_t{1}, std::size_t{3}}) {
        const OrderedWords finished = OrderInParts(*list, ordered, parts, piece);
        std::vector<std::pair<std::string, std::uint32_t>> appended;
        for (std::size_t i = 0; i < finished.words.size(); ++i)
          appended.emplace_back(finished.words[i], finished.counts[i]);
        EXPECT_EQ(appended, c.appended)
            << parts << " parts, pieces of " << piece << (list == &interned ? ", by form" : "");
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitTest,
    testing::Values(
        SplitCase{"Empty", {}, {"albero"}, {}},
        SplitCase{"OneWord", {"parola"}, {}, {{"parola", 1}}},
        SplitCase{"OneWordAlreadyHeld", {"parola"}, {"PAROLA"}, {}},
        // Fewer words than parts: some stretches are empty.
        SplitCase{"FewerWordsThanParts", {"notte", "Albero"}, {}, {{"Albero", 1}, {"notte", 1}}},
        SplitCase{"KeyFirstMetInALaterStretch",
                  {"albero", "barca", "Notte", "notte"},
                  {},
                  {{"albero", 1}, {"barca", 1}, {"Notte", 2}}},
        // The topmost form wins even where a later stretch's thread meets
        // its key first.
        SplitCase{"FormsInSeveralStretches",
                  {"Casale", "barca", "CASALE", "casale", "BARCA", "casale", "Barca", "casALE"},
                  {},
                  {{"barca", 3}, {"Casale", 5}}},
        SplitCase{"OrderedListHoldsSomeKeys",
                  {"Notte", "albero", "zanzara", "ALBERO", "barca", "NOTTE", "Zanzara", "cielo"},
                  {"albero", "notte", "CIELO"},
                  {{"barca", 1}, {"zanzara", 2}}},
        SplitCase{"EveryKeyHeld", {"Notte", "albero", "NOTTE"}, {"albero", "notte"}, {}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

// A list whose first words all differ has its tables made at once for the
// rest; when the rest repeats them, in other forms, they are still counted
// and keep their first form.
TEST(SplitTest, FirstWordsAllDifferentThenRepeated) {
  PackedStrings list;
  for (int i = 0; i < 20'000; ++i) list.PushBack("parola" + std::to_string(i * 7919 % 20'000));
  for (int i = 0; i < 20'000; ++i) list.PushBack("PAROLA" + std::to_string(i % 5'000));
  const OrderedWords one = OrderInParts(list, {}, 1, list.size());
  ASSERT_EQ(one.words.size(), 20'000u);
  for (std::size_t parts : {2, 3}) {
    for (std::size_t piece : {list.size(), std::size_t{6'000}}) {
      const OrderedWords split = OrderInParts(list, {}, parts, piece);
      EXPECT_EQ(split.words, one.words) << parts << " parts, pieces of " << piece;
      EXPECT_EQ(split.counts, one.counts) << parts << " parts, pieces of " << piece;
    }
  }
  EXPECT_EQ(one.words[0], "parola0");
  EXPECT_EQ(one.counts[0], 5u);  // parola0 and PAROLA0 four times
}

// A long list kept by form is tallied on several threads a block of words at
// a time, each taking whatever block is left. Whichever thread meets a form's
// first word, each key keeps the form of its topmost word and its full count:
// here a key's first form comes late, after whole blocks of its other forms'
// neighbours, or first in its own block.
TEST(SplitTest, TalliedInBlocksKeepsTheTopmostFormAndCounts) {
  PackedStrings plain;
  for (int i = 0; i < 200'000; ++i) {
    const int key = i * 7 % 61;
    std::string word =
        "parola" + std::string(1, static_cast<char>('a' + key % 26)) + std::to_string(key);
    // Keys 0 to 9 also come in capitals from item 70,000 on; key 60 comes
    // first at item 130,000, in three forms by turns.
    if (i >= 70'000 && key < 10 && i % 2 == 0) {
      for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (key == 60) {
      const char* const forms[] = {"Ultima", "ULTIMA", "ultima"};
      word = i < 130'000 ? "parolaa0" : forms[i % 3];
    }
    plain.PushBack(word);
  }
  const PackedStrings interned = Interned(plain);
  ASSERT_TRUE(interned.SharesForms());
  const OrderedWords one = OrderInParts(plain, {}, 1, plain.size());
  for (std::size_t parts : {2, 3}) {
    for (std::size_t piece : {plain.size(), std::size_t{50'000}, std::size_t{16'385}}) {
      const OrderedWords split = OrderInParts(interned, {}, parts, piece);
      EXPECT_EQ(split.words, one.words) << parts << " parts, pieces of " << piece;
      EXPECT_EQ(split.counts, one.counts) << parts << " parts, pieces of " << piece;
    }
  }
}

// A long ordered list's keys are taken in split among the parts too: every
// held key, met again in another form, is still found, and only the others
// are appended, in the same order as on one core.
TEST(SplitTest, LongOrderedListSplitAmongParts) {
  PackedStrings ordered, list;
  for (int i = 0; i < 150'000; ++i) ordered.PushBack("parola" + std::to_string(i));
  for (int i = 0; i < 300'000; ++i) list.PushBack("PAROLA" + std::to_string(i * 7 % 300'000));
  const OrderedWords one = OrderInParts(list, ordered, 1, list.size());
  ASSERT_EQ(one.words.size(), 150'000u);
  EXPECT_EQ(one.words[0], "PAROLA150000");
  for (std::size_t parts : {2, 3}) {
    const OrderedWords split = OrderInParts(list, ordered, parts, 64 * 1024);
    EXPECT_EQ(split.words, one.words) << parts << " parts";
    EXPECT_EQ(split.counts, one.counts) << parts << " parts";
  }
}

// Memory running out on a part's thread, or on the calling thread, reaches
// the caller as std::bad_alloc once every thread has stopped: a child process
// capped in address space orders more distinct words than fit.
TEST(SplitTest, MemoryRunningOutReachesTheCaller) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer maps terabytes of shadow memory";
#endif
  EXPECT_EXIT(
      {
        PackedStrings list;
        list.Reserve(2'000'000, 24'000'000);
        for (int i = 0; i < 2'000'000; ++i) list.PushBack("parola" + std::to_string(i));
        const test_support::AddressSpaceCap cap(std::size_t{24} << 20);
        if (!cap.Holds()) std::_Exit(3);
        try {
          OrderInParts(list, {}, 2, 256 * 1024);
          std::_Exit(4);
        } catch (const std::bad_alloc&) {
        }
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
}

TEST(OrderTest, AgreesWithTheLiteralOrderingOnRandomLists) {
  // A small alphabet makes case-only twins, prefixes and Z runs common.
  const std::string alphabet = "aAbBzZ_\xc0\xe0\xff";
  std::mt19937 rng(20261215);
  auto random_word = [&] {
    std::string w(std::uniform_int_distribution<int>(1, 10)(rng), ' ');
    for (char& c : w)
      c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(rng)];
    return w;
  };
  auto random_list = [&](int max_size) {
    Words list(std::uniform_int_distribution<int>(0, max_size)(rng));
    for (std::string& w : list) w = random_word();
    return list;
  };
  for (int round = 0; round < 3000; ++round) {
    const Words word_list = random_list(40);
    const Words ordered_before = round % 2 == 0 ? Words{} : random_list(15);
    const Words expected = LiteralOrder(word_list, ordered_before);
    ASSERT_EQ(OrderWords(Pack(word_list), Pack(ordered_before)).ToVector(), expected)
        << "round " << round;
    WordOrderer orderer(Pack(ordered_before));
    const PackedStrings list = Pack(word_list);
    for (std::size_t done = 0; done < list.size();) done = orderer.Add(list, done, 1 + round % 7);
    const OrderedWords finished = orderer.Finish();
    ASSERT_EQ(finished.words.ToVector(), expected) << "round " << round << " in pieces";
    ASSERT_EQ(finished.counts, PlainCounts(word_list, expected)) << "round " << round;
    const std::size_t parts = 2 + round % 4;
    const OrderedWords split = OrderInParts(list, Pack(ordered_before), parts, 1 + round % 11);
    ASSERT_EQ(split.words.ToVector(), expected) << "round " << round << " in " << parts << " parts";
    ASSERT_EQ(split.counts, finished.counts) << "round " << round << " in " << parts << " parts";
    const OrderedWords by_form = OrderInParts(Interned(list), Pack(ordered_before), parts, 5);
    ASSERT_EQ(by_form.words.ToVector(), expected) << "round " << round << " by form";
    ASSERT_EQ(by_form.counts, finished.counts) << "round " << round << " by form";
    for (std::size_t i = 0; i + 1 < word_list.size(); ++i) {
      ASSERT_EQ(CompareKeys(word_list[i], word_list[i + 1]),
                PlainCompare(word_list[i], word_list[i + 1]))
          << word_list[i] << " vs " << word_list[i + 1];
    }
  }
}

// What ordering `word_list` after `ordered_before` appends, worked out
// through std::map: the topmost word of each key the ordered list lacks, in
// key order (std::string orders bytes unsigned), and how often its key stands
// in the word list.
struct PlainOrdering {
  Words words;
  std::vector<std::uint32_t> counts;
};
PlainOrdering PlainOrder(const Words& word_list, const Words& ordered_before) {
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

// Long lists take the bucketed sort of the ordering. Many words share all
// eight bytes of their key's prefix and differ only further on, or only in
// how many NULs they end with.
// Random runs of those bytes, of `min_length` to `max_length` of them.
std::string LongListLetters(std::mt19937& rng, int min_length, int max_length) {
  static const std::string alphabet("aAbBzZ_\xe0\xff\0", 10);
  std::string w(std::uniform_int_distribution<int>(min_length, max_length)(rng), ' ');
  for (char& c : w)
    c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(rng)];
  return w;
}

TEST(OrderTest, AgreesWithAPlainSortOnLongLists) {
  std::mt19937 rng(99);
  auto letters = [&](int min_length, int max_length) {
    return LongListLetters(rng, min_length, max_length);
  };
  Words stems(400);
  for (std::string& stem : stems) stem = letters(6, 10);
  Words word_list(200'000);
  for (std::string& w : word_list) {
    w = rng() % 2 == 0 ? letters(1, 14) : stems[rng() % stems.size()] + letters(0, 9);
  }
  Words ordered_before(word_list.begin(), word_list.begin() + 3000);
  for (std::string& w : ordered_before) w = WordKey(w);  // held in another form

  const PlainOrdering plain = PlainOrder(word_list, ordered_before);
  const Words& expected = plain.words;
  std::vector<std::uint32_t> expected_counts = plain.counts;
  ASSERT_GT(expected.size(), 100'000u);

  EXPECT_EQ(OrderWords(Pack(word_list), Pack(ordered_before)).ToVector(), expected);
  WordOrderer orderer(Pack(ordered_before));
  const PackedStrings list = Pack(word_list);
  for (std::size_t done = 0; done < list.size();) done = orderer.Add(list, done, 7777);
  const OrderedWords finished = orderer.Finish();
  EXPECT_EQ(finished.words.ToVector(), expected);
  EXPECT_EQ(finished.counts, expected_counts);
  // Split among threads, in pieces that are not a multiple of what the split
  // takes at a time.
  for (std::size_t parts : {2, 3}) {
    const OrderedWords split = OrderInParts(list, Pack(ordered_before), parts, 150'001);
    EXPECT_EQ(split.words.ToVector(), expected) << parts << " parts";
    EXPECT_EQ(split.counts, expected_counts) << parts << " parts";
  }
  // Each word three times over, each form kept once: tallied by form.
  PackedStrings interned;
  for (const std::string& w : word_list) {
    for (int k = 0; k < 3; ++k) interned.PushBackInterned(w);
  }
  ASSERT_TRUE(interned.SharesForms());
  for (std::uint32_t& count : expected_counts) count *= 3;
  for (std::size_t parts : {1, 2}) {
    const OrderedWords by_form = OrderInParts(interned, Pack(ordered_before), parts, 150'001);
    EXPECT_EQ(by_form.words.ToVector(), expected) << parts << " parts, by form";
    EXPECT_EQ(by_form.counts, expected_counts) << parts << " parts, by form";
  }
}

// A list whose first words all differ is sorted whole, bucket by bucket, and
// each run of equal keys made one word. Here 20,000 distinct words come
// first, then 300,000 more, of which many repeat earlier keys in other forms,
// share eight-byte prefixes, or differ only in trailing NULs; some keys are
// held in another form. Whatever the parts and however the pieces fall
// (not on the 64-word blocks the held words are marked in), each key keeps
// its topmost form and its full count, and the held keys stay out.
TEST(OrderTest, ListWhoseFirstWordsDifferIsSortedWhole) {
  std::mt19937 rng(7);
  auto letters = [&](int min_length, int max_length) {
    return LongListLetters(rng, min_length, max_length);
  };
  Words word_list;
  for (int i = 0; i < 20'000; ++i) word_list.push_back("Prima" + std::to_string(i * 7919 % 20'000));
  Words stems(300);
  for (std::string& stem : stems) stem = letters(8, 10);
  while (word_list.size() < 320'000) {
    switch (rng() % 4) {
      case 0:  // an earlier word again, in capitals or as it was
        word_list.push_back(word_list[rng() % word_list.size()]);
        if (rng() % 2 == 0) word_list.back() = WordKey(word_list.back());
        break;
      case 1:
        word_list.push_back(stems[rng() % stems.size()] + letters(0, 4));
        break;
      default:
        word_list.push_back(letters(1, 12));
    }
  }
  Words ordered_before;
  for (int i = 0; i < 5'000; ++i) ordered_before.push_back(WordKey(word_list[rng() % 320'000]));

  const PackedStrings list = Pack(word_list);
  for (const Words& before : {Words{}, ordered_before}) {
    const PlainOrdering plain = PlainOrder(word_list, before);
    ASSERT_GT(plain.words.size(), 100'000u);
    for (std::size_t parts : {1, 2, 3}) {
      for (std::size_t piece : {list.size(), std::size_t{150'001}, std::size_t{7'777}}) {
        const OrderedWords ordered = OrderInParts(list, Pack(before), parts, piece);
        EXPECT_EQ(ordered.words.ToVector(), plain.words)
            << parts << " parts, pieces of " << piece << ", " << before.size() << " held";
        EXPECT_EQ(ordered.counts, plain.counts)
            << parts << " parts, pieces of " << piece << ", " << before.size() << " held";
      }
    }
  }
}

}  // namespace
}  // namespace words
