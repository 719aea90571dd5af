#include "words/ordering.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "test_support/samples.h"
#include "words/words_testing.h"

namespace words {
namespace {

using namespace testing_models;

struct OrderCase {
  const char* name;
  Words word_list;
  Words ordered_before;
  Words appended;
  friend void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }
};

class OrderTest : public testing::TestWithParam<OrderCase> {};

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

// What "Ordina " appends when the keys are split in `parts` parts and the
// list is added `piece` words at a time.
// The way the orderer took is kept in `path`, when given, so that the tests
// of long lists say which way they reached.
OrderedWords OrderInParts(const PackedStrings& list, const PackedStrings& ordered,
                          std::size_t parts, std::size_t piece, OrderingPath* path = nullptr) {
  WordOrderer orderer(ordered, parts);
  for (std::size_t done = 0; done < list.size();) done = orderer.Add(list, done, piece);
  if (path != nullptr) *path = orderer.Path();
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
  OrderingPath path = OrderingPath::kNotChosen;
  const OrderedWords one = OrderInParts(list, {}, 1, list.size(), &path);
  EXPECT_EQ(path, OrderingPath::kSortedWhole);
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
      OrderingPath path = OrderingPath::kNotChosen;
      const OrderedWords split = OrderInParts(interned, {}, parts, piece, &path);
      EXPECT_EQ(path, OrderingPath::kTallied);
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
  OrderingPath path = OrderingPath::kNotChosen;
  const OrderedWords one = OrderInParts(list, ordered, 1, list.size(), &path);
  EXPECT_EQ(path, OrderingPath::kSortedWhole);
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
    OrderingPath path = OrderingPath::kNotChosen;
    const OrderedWords split = OrderInParts(list, Pack(ordered_before), parts, 150'001, &path);
    EXPECT_EQ(path, OrderingPath::kHashed);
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
    OrderingPath path = OrderingPath::kNotChosen;
    const OrderedWords by_form =
        OrderInParts(interned, Pack(ordered_before), parts, 150'001, &path);
    EXPECT_EQ(path, OrderingPath::kTallied);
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
        OrderingPath path = OrderingPath::kNotChosen;
        const OrderedWords ordered = OrderInParts(list, Pack(before), parts, piece, &path);
        EXPECT_EQ(path, OrderingPath::kSortedWhole);
        EXPECT_EQ(ordered.words.ToVector(), plain.words)
            << parts << " parts, pieces of " << piece << ", " << before.size() << " held";
        EXPECT_EQ(ordered.counts, plain.counts)
            << parts << " parts, pieces of " << piece << ", " << before.size() << " held";
      }
    }
  }
}

// As a window runs it: the words and counts of one ordering whatever the
// cores, and progress that ends within the total it was promised.
TEST(OrderTest, WithProgressGivesWhatOneOrderingGives) {
  const Words words = {"Notte", "albero", "notte", "barca", "NOTTE", "cielo"};
  const Words before = {"CIELO"};
  const PackedStrings list = Pack(words), ordered = Pack(before);
  for (std::size_t cores : {1, 2, 3}) {
    std::atomic<std::size_t> done{0};
    const OrderedWords more = OrderWordsWithProgress(list, ordered, cores, done);
    EXPECT_EQ(Appended(more), PlainAppended(words, before)) << cores << " cores";
    EXPECT_EQ(done.load(), ordered.size() + list.size()) << cores << " cores";
    EXPECT_LE(done.load(), OrderingProgressTotal(list, ordered));
  }
  EXPECT_EQ(OrderingProgressTotal(list, ordered), 1 + 2 * words.size());
}

}  // namespace
}  // namespace words
