#include "containers/packed_strings.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace containers {
namespace {

// A list of `count` items of lengths 1 to 13, bytes of every value.
PackedStrings MakeList(std::size_t count, unsigned seed) {
  PackedStrings list;
  std::string item;
  for (std::size_t i = 0; i < count; ++i) {
    item.assign(1 + (i * 7 + seed) % 13, '\0');
    for (std::size_t k = 0; k < item.size(); ++k) item[k] = static_cast<char>(i * 31 + k + seed);
    list.PushBack(item);
  }
  return list;
}

struct JoinCase {
  const char* name;
  std::size_t before;  // items already in the list appended to
  std::size_t added;   // items appended
};

class AppendAndEmptyTest : public testing::TestWithParam<JoinCase> {};

// Appending while giving the other list's memory back gives exactly what a
// plain Append gives, across the stretches it copies at a time (16 MiB of
// bytes, and of ends: 4M items), and leaves the other list empty.
TEST_P(AppendAndEmptyTest, JoinsAsAppendDoes) {
  const JoinCase& c = GetParam();
  PackedStrings expected = MakeList(c.before, 1);
  PackedStrings joined = MakeList(c.before, 1);
  PackedStrings added = MakeList(c.added, 2);
  expected.Append(added);
  joined.AppendAndEmpty(std::move(added));
  EXPECT_TRUE(joined == expected);
  EXPECT_EQ(added.size(), 0u);
  EXPECT_EQ(added.byte_size(), 0u);
  // Both lists go on growing as lists do.
  added.PushBack("dopo");
  joined.PushBack("dopo");
  EXPECT_EQ(added[0], "dopo");
  EXPECT_EQ(joined[joined.size() - 1], "dopo");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppendAndEmptyTest,
    testing::Values(JoinCase{"nothing_to_nothing", 0, 0}, JoinCase{"nothing_to_some", 5, 0},
                    JoinCase{"some_to_nothing", 0, 5}, JoinCase{"some_to_some", 5, 9},
                    // Over 16 MiB of bytes and over 4M ends: several stretches of each.
                    JoinCase{"many_stretches", 1000, 5'000'000}),
    [](const testing::TestParamInfo<JoinCase>& info) { return std::string(info.param.name); });

// A list filled from the back, a run at a time, joins in text order: its
// runs are appended last first, each run's items in their order, whichever
// of the two lists shares its forms. Runs may be empty, and the long case
// crosses the stretches that are copied at a time (4 MiB of bytes, 1M
// numbers) inside runs and at their edges.
TEST(PackedStringsTest, AppendsRunsLastFirst) {
  struct RunCase {
    const char* name;
    std::size_t items;
    std::vector<std::size_t> run_starts;
  };
  const std::vector<RunCase> cases = {
      {"one run", 7, {0}},
      {"runs of one", 4, {0, 1, 2, 3}},
      {"empty runs", 6, {0, 0, 2, 2, 6}},
      {"nothing", 0, {0}},
      {"long runs", 2'500'000, {0, 3, 1'000'000, 1'048'577, 2'100'000}},
  };
  const auto item = [](std::size_t i) {
    // Repeating, so that an interned list shares forms; every byte value.
    std::string s(1 + i % 13, '\0');
    for (std::size_t k = 0; k < s.size(); ++k) s[k] = static_cast<char>((i % 1000) * 31 + k);
    return s;
  };
  for (const RunCase& c : cases) {
    for (bool first_interned : {false, true}) {
      for (bool second_interned : {false, true}) {
        const std::string name = std::string(c.name) + (first_interned ? ", interned" : ", plain") +
                                 (second_interned ? " + interned" : " + plain");
        PackedStrings joined{"prima", "seconda"};
        PackedStrings expected{"prima", "seconda", "terza"};
        // Interned, it holds a form for each item: a list that stops looking
        // for equal items then keeps them plainly again.
        first_interned ? joined.PushBackInterned("terza") : joined.PushBack("terza");
        PackedStrings added;
        for (std::size_t i = 0; i < c.items; ++i)
          second_interned ? added.PushBackInterned(item(i)) : added.PushBack(item(i));
        for (std::size_t r = c.run_starts.size(); r-- > 0;) {
          const std::size_t end = r + 1 < c.run_starts.size() ? c.run_starts[r + 1] : c.items;
          for (std::size_t i = c.run_starts[r]; i < end; ++i) expected.PushBack(item(i));
        }
        joined.AppendRunsLastFirstAndEmpty(std::move(added), c.run_starts);
        EXPECT_TRUE(joined == expected) << name;
        EXPECT_EQ(joined.ByteSize(0, joined.size()), expected.byte_size()) << name;
        EXPECT_TRUE(added.empty()) << name;
        // The forms stay numbered in the order their first items came.
        std::size_t next_form = 0;
        for (std::size_t i = 0; i < joined.size() && joined.SharesForms(); ++i) {
          if (joined.FormOf(i) < next_form) continue;
          ASSERT_EQ(joined.FormOf(i), next_form) << name << ", item " << i;
          ++next_form;
        }
        joined.StopInterning();
        EXPECT_TRUE(joined == expected) << name << ", stopped";
      }
    }
  }
}

// The ends are 32 bits: an item that would take the list past kMaxBytes is
// refused before anything is copied, and the list stays as it was. The item
// lies in memory that is mapped but never read.
TEST(PackedStringsTest, RefusesItemsPastTheLimitAndStaysAsItWas) {
  const std::size_t size = PackedStrings::kMaxBytes - 2;
  void* const huge =
      ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(huge, MAP_FAILED);
  const std::string_view item(static_cast<const char*>(huge), size);
  PackedStrings list{"abc"};
  EXPECT_THROW(list.PushBack(item), std::bad_alloc);
  EXPECT_TRUE(list == PackedStrings{"abc"});
  list.PushBack("de");
  EXPECT_EQ(list[1], "de");
  ::munmap(huge, size);
}

// A list filled in stretches, each by a Filler of its own, reads as one
// filled item by item. The stretches are written last first, so that an item
// that spilled past its stretch's bytes (short items are copied eight bytes
// at a time) would show in the first item of the stretch after it; they end
// in items of every short length. An item past its stretch is refused.
TEST(PackedStringsTest, FilledInStretchesReadsAsPushedBack) {
  const PackedStrings plain = MakeList(3000, 5);
  const std::vector<std::size_t> cuts = {0, 1, 2, 700, 1500, 1501, 2999, 3000};
  PackedStrings filled;
  filled.ResizeToFill(plain.size(), plain.byte_size());
  for (std::size_t k = cuts.size() - 1; k-- > 0;) {
    PackedStrings::Filler filler =
        filled.StretchFiller(cuts[k], plain.ByteSize(0, cuts[k]), plain.ByteSize(0, cuts[k + 1]));
    for (std::size_t i = cuts[k]; i < cuts[k + 1]; ++i) filler.Put(plain[i]);
    if (cuts[k + 1] > cuts[k]) {
      EXPECT_THROW(filler.Put("x"), std::length_error);
    }
  }
  EXPECT_TRUE(filled == plain);
  filled.PushBack("dopo");
  EXPECT_EQ(filled[plain.size()], "dopo");
  EXPECT_EQ(filled[plain.size() - 1], plain[plain.size() - 1]);

  PackedStrings too_long;
  EXPECT_THROW(too_long.ResizeToFill(1, std::size_t{PackedStrings::kMaxBytes} + 1), std::bad_alloc);
  EXPECT_THROW(filled.ResizeToFill(1, 1), std::logic_error);
}

// An empty item may be a view of nothing (a null pointer and no bytes): every
// way in takes it without reading from it, which the sanitizer build checks.
TEST(PackedStringsTest, TakesEmptyViewsOfNothing) {
  const std::string_view nothing;
  PackedStrings plain, interned, filled;
  plain.PushBack(nothing);
  plain.PushBack("parola");
  plain.PushBack(nothing);
  interned.PushBackInterned(nothing);
  interned.StopInterning();
  interned.PushBackInterned(nothing);
  filled.ResizeToFill(2, 0);
  PackedStrings::Filler filler = filled.StretchFiller(0, 0, 0);
  filler.Put(nothing);
  filler.Put(nothing);
  EXPECT_EQ(plain.ToVector(), (std::vector<std::string>{"", "parola", ""}));
  EXPECT_EQ(interned.ToVector(), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(filled.ToVector(), (std::vector<std::string>{"", ""}));
}

// Items added to share their forms read exactly as added; equal items, and
// only those, share a form, numbered in the order the first of each came.
TEST(InternedTest, EqualItemsShareAFormAndAllReadAsAdded) {
  const std::vector<std::string> items = {
      "casa", "Casa", "casa", "", "una parola lunga oltre sedici byte", "casa", "",
      std::string("a\0b", 3), std::string("a\0c", 3), "una parola lunga oltre sedici bytes",
      "una parola lunga oltre sedici byte",
      // Alike in their first and last eight bytes, unlike in between.
      "primaotto12ultimaot", "primaotto21ultimaot", "primaotto12ultimaot",
      // Alike in their first eight, unlike in the last.
      "primaottoAB", "primaottoAC"};
  PackedStrings plain, interned;
  for (const std::string& item : items) {
    plain.PushBack(item);
    interned.PushBackInterned(item);
  }
  EXPECT_TRUE(interned == plain);
  EXPECT_TRUE(plain == interned);
  EXPECT_EQ(interned.ToVector(), std::vector<std::string>(items.begin(), items.end()));
  ASSERT_TRUE(interned.SharesForms());
  EXPECT_EQ(interned.forms(), 11u);
  EXPECT_EQ(interned.byte_size(), plain.byte_size());
  for (std::size_t first = 0; first <= items.size(); ++first) {
    for (std::size_t last = first; last <= items.size(); ++last)
      EXPECT_EQ(interned.ByteSize(first, last), plain.ByteSize(first, last));
  }
  std::size_t next_form = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j)
      EXPECT_EQ(interned.FormOf(i) == interned.FormOf(j), items[i] == items[j]) << i << ", " << j;
    if (interned.FormOf(i) == next_form) ++next_form;
    EXPECT_LT(interned.FormOf(i), next_form) << "item " << i;
  }
  // Plain additions take a form of their own and read as added too.
  interned.PushBack("casa");
  plain.PushBack("casa");
  EXPECT_TRUE(interned == plain);
  EXPECT_EQ(interned.forms(), 12u);
}

// Items cut from a text, taken in place, share forms exactly as when added
// one by one: every length from empty to past sixteen bytes, at every
// position up to the text's very end (a buffer of just its size, so that a
// read past it is caught under the address sanitizer), NULs and bytes alike
// in their first and last eight included.
TEST(InternedTest, ItemsTakenInPlaceShareAsOneByOne) {
  const std::string pattern = std::string("abcabcab\0cabcabcabXabcabc", 26) + "abcabcab";
  const std::unique_ptr<char[]> text(new char[pattern.size()]);
  std::memcpy(text.get(), pattern.data(), pattern.size());
  const std::string_view source(text.get(), pattern.size());
  std::vector<std::string_view> items;
  for (std::size_t length = 0; length <= 20; ++length) {
    for (std::size_t at = 0; at + length <= source.size(); ++at)
      items.push_back(source.substr(at, length));
  }
  PackedStrings in_place, one_by_one;
  in_place.PushBackInterned(source, items.data(), items.size());
  for (std::string_view item : items) one_by_one.PushBackInterned(item);
  ASSERT_TRUE(in_place == one_by_one);
  ASSERT_EQ(in_place.forms(), one_by_one.forms());
  for (std::size_t i = 0; i < items.size(); ++i)
    EXPECT_EQ(in_place.FormOf(i), one_by_one.FormOf(i)) << i;
}

// Many forms grow the index; a list whose items mostly repeat keeps sharing,
// one whose items all differ goes back to keeping them plainly, and one whose
// items mostly differ stops looking for equals but keeps what it shared.
TEST(InternedTest, KeepsSharingOnlyWhileItPays) {
  struct Case {
    const char* name;
    std::size_t items;
    std::string (*item)(std::size_t i);
    bool shares;
    std::size_t forms_if_all_shared;
    bool stops_looking;
  };
  const Case cases[] = {
      {"repeats", 300'000, [](std::size_t i) { return "parola" + std::to_string(i % 10'000); },
       true, 10'000, false},
      {"all_differ", 100'000, [](std::size_t i) { return "parola" + std::to_string(i); }, false,
       100'000, false},
      {"mostly_differ", 100'000,
       [](std::size_t i) { return i % 3 == 0 ? std::string("sempre") : std::to_string(i); }, true,
       1 + 66'666, true}};
  for (const Case& c : cases) {
    PackedStrings plain, interned, batched;
    // Room for the bytes too, made only should the list stop looking.
    interned.ReserveInterned(c.items, c.items * 12);
    std::vector<std::string> batch;
    std::vector<std::string_view> views;
    for (std::size_t i = 0; i < c.items; ++i) {
      plain.PushBack(c.item(i));
      interned.PushBackInterned(c.item(i));
      // The same items many at a time, as the word scan gives them: the
      // index grows, and the search stops, in the middle of a call.
      batch.push_back(c.item(i));
      if (batch.size() == 1'000 || i + 1 == c.items) {
        views.assign(batch.begin(), batch.end());
        batched.PushBackInterned(views.data(), views.size());
        batch.clear();
      }
    }
    EXPECT_TRUE(interned == plain) << c.name;
    EXPECT_TRUE(batched == plain) << c.name;
    EXPECT_EQ(batched.forms(), interned.forms()) << c.name;
    EXPECT_EQ(batched.SharesForms(), c.shares) << c.name;
    EXPECT_EQ(interned.SharesForms(), c.shares) << c.name;
    if (c.stops_looking) {
      EXPECT_GT(interned.forms(), c.forms_if_all_shared) << c.name;
      EXPECT_LT(interned.forms(), c.items) << c.name;
    } else {
      EXPECT_EQ(interned.forms(), c.forms_if_all_shared) << c.name;
    }
  }
}

// A complete list can stop looking: it reads the same, shares what it shared,
// and takes later items plainly; with nothing shared it is plain again.
TEST(InternedTest, StoppingKeepsTheItems) {
  PackedStrings shared;
  for (const char* item : {"notte", "casa", "notte"}) shared.PushBackInterned(item);
  shared.StopInterning();
  EXPECT_TRUE(shared == (PackedStrings{"notte", "casa", "notte"}));
  EXPECT_TRUE(shared.SharesForms());
  EXPECT_EQ(shared.forms(), 2u);
  shared.PushBackInterned("casa");
  EXPECT_TRUE(shared == (PackedStrings{"notte", "casa", "notte", "casa"}));
  EXPECT_EQ(shared.forms(), 3u);

  PackedStrings distinct;
  for (const char* item : {"notte", "casa"}) distinct.PushBackInterned(item);
  distinct.StopInterning();
  EXPECT_FALSE(distinct.SharesForms());
  EXPECT_TRUE(distinct == (PackedStrings{"notte", "casa"}));
}

// Joining lists that share forms and lists that do not gives, either way, the
// items of both in order.
TEST(InternedTest, JoinsWithEitherKindOfList) {
  const auto make = [](std::size_t count, unsigned seed, bool interned) {
    PackedStrings list;
    for (std::size_t i = 0; i < count; ++i) {
      const std::string item = std::to_string((i * 7 + seed) % 11) + "parola";
      interned ? list.PushBackInterned(item) : list.PushBack(item);
    }
    return list;
  };
  for (bool first_interned : {false, true}) {
    for (bool second_interned : {false, true}) {
      for (bool and_empty : {false, true}) {
        const std::string name = std::string(first_interned ? "interned" : "plain") + " + " +
                                 (second_interned ? "interned" : "plain") +
                                 (and_empty ? ", emptied" : "");
        PackedStrings expected = make(30, 1, false);
        expected.Append(make(40, 2, false));
        PackedStrings joined = make(30, 1, first_interned);
        PackedStrings added = make(40, 2, second_interned);
        if (and_empty) {
          joined.AppendAndEmpty(std::move(added));
          EXPECT_TRUE(added.empty()) << name;
        } else {
          joined.Append(added);
        }
        EXPECT_TRUE(joined == expected) << name;
        EXPECT_EQ(joined.SharesForms(), first_interned || second_interned) << name;
        EXPECT_EQ(joined.ByteSize(25, 45), expected.ByteSize(25, 45)) << name;
        // And it goes on sharing the forms it held.
        const std::string first(expected[0]);
        joined.PushBackInterned(first);
        expected.PushBack(first);
        EXPECT_TRUE(joined == expected) << name;
      }
    }
  }
}

// Lists filled apart from one text join without adding again the forms they
// share: the forms this list knows (asked in two stretches, as two threads
// would ask) are taken as its own, whichever way the list is joined, and the
// joined list goes on finding them. A list that no longer looks for equal
// items knows none, and a join without the answer copies every form.
TEST(InternedTest, JoinsKnownFormsWithoutCopyingThem) {
  const auto form = [](std::size_t f) {
    // Up to 30 bytes, past the sixteen that the index compares at once.
    std::string s(5 + f % 26, '\0');
    for (std::size_t k = 0; k < s.size(); ++k) s[k] = static_cast<char>(f * 7 + k * 13 + f / 256);
    return s;
  };
  // Items cycle through forms [first, first + forms).
  const auto make = [&](std::size_t items, std::size_t first, std::size_t forms) {
    PackedStrings list;
    for (std::size_t i = 0; i < items; ++i) list.PushBackInterned(form(first + (i * 7919) % forms));
    return list;
  };
  const std::vector<std::size_t> run_starts = {0, 1000, 25'000, 25'000};
  for (bool in_runs : {false, true}) {
    for (bool stopped : {false, true}) {
      for (bool told : {false, true}) {
        const std::string name = std::string(in_runs ? "runs" : "whole") +
                                 (stopped ? ", stopped" : "") + (told ? ", told" : "");
        // 1,500 forms; then 2,000, of which the last 1,000 are new.
        PackedStrings joined = make(30'000, 0, 1500);
        PackedStrings added = make(40'000, 500, 2000);
        PackedStrings expected;
        for (std::size_t i = 0; i < joined.size(); ++i) expected.PushBack(joined[i]);
        const std::vector<std::size_t> runs = in_runs ? run_starts : std::vector<std::size_t>{0};
        for (std::size_t r = runs.size(); r-- > 0;) {
          const std::size_t end = r + 1 < runs.size() ? runs[r + 1] : added.size();
          for (std::size_t i = runs[r]; i < end; ++i) expected.PushBack(added[i]);
        }
        if (stopped) joined.StopInterning();
        std::vector<std::uint32_t> known;
        if (told) {
          known.resize(added.forms());
          joined.KnownForms(added, 0, 700, known.data());
          joined.KnownForms(added, 700, added.forms(), known.data() + 700);
          const auto unknown = std::count(known.begin(), known.end(), PackedStrings::kUnknownForm);
          EXPECT_EQ(static_cast<std::size_t>(unknown), stopped ? 2000u : 1000u) << name;
        }
        joined.AppendRunsLastFirstAndEmpty(std::move(added), runs, std::move(known));
        ASSERT_TRUE(joined == expected) << name;
        EXPECT_EQ(joined.ByteSize(0, joined.size()), expected.byte_size()) << name;
        EXPECT_EQ(joined.forms(), told && !stopped ? 2500u : 3500u) << name;
        // The forms stay numbered in the order their first items came.
        std::size_t next_form = 0;
        for (std::size_t i = 0; i < joined.size(); ++i) {
          if (joined.FormOf(i) < next_form) continue;
          ASSERT_EQ(joined.FormOf(i), next_form) << name << ", item " << i;
          ++next_form;
        }
        if (stopped) continue;
        // Still looking: a form of the first list is found, a new one added.
        const std::size_t forms = joined.forms();
        joined.PushBackInterned(form(100));
        EXPECT_EQ(joined.forms(), forms) << name;
        joined.PushBackInterned("nuovissima");
        EXPECT_EQ(joined.forms(), forms + 1) << name;
        EXPECT_EQ(joined[joined.size() - 1], "nuovissima") << name;
      }
    }
  }
}

}  // namespace
}  // namespace containers
