#include "containers/packed_strings.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstddef>
#include <new>
#include <string>
#include <string_view>
#include <utility>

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

}  // namespace
}  // namespace containers
