#include "fuzzy/table_memory.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>

namespace {

#if defined(__linux__)
// The boundary is what lets the kernel back the table with huge pages at all.
TEST(TableMemory, StartsOnAHugePageBoundary) {
  for (const std::size_t count : {std::size_t{1}, std::size_t{451451}, std::size_t{3} << 20U}) {
    const fuzzy::Table<double> table = fuzzy::allocate_table<double>(count);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(table.get()) % fuzzy::huge_page_size, 0U) << count;
  }
}
#endif

// Every byte of each table is its own: filling one leaves the others as they were.
TEST(TableMemory, GivesEachTableRoomForEveryRecord) {
  constexpr std::size_t count = 451451;
  fuzzy::Table<double> first = fuzzy::allocate_table<double>(count);
  fuzzy::Table<double> second = fuzzy::allocate_table<double>(count);
  std::iota(first.get(), first.get() + count, 0.0);
  std::iota(second.get(), second.get() + count, 1.0e6);
  EXPECT_EQ(first[0], 0.0);
  EXPECT_EQ(first[count - 1], static_cast<double>(count - 1));
  EXPECT_EQ(second[0], 1.0e6);
  EXPECT_EQ(second[count - 1], 1.0e6 + static_cast<double>(count - 1));
}

} // namespace
