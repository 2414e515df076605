/*
 * Pins the order in which grid points are stored: the index is (speed * 1001 + distance) * 11 +
 * brake, so 24, 600, 4 gives 270868.
 */
#include "fuzzy/grid.hpp"

#include <gtest/gtest.h>

#include <tuple>

namespace {

TEST(GridIndex, PlacesBrakeFastestThenDistanceThenSpeed) {
  const std::tuple<int, int, int, std::size_t> cases[] = {
      {0, 0, 0, 0},     {0, 0, 10, 10},       {0, 1, 0, 11},
      {1, 0, 0, 11011}, {24, 600, 4, 270868}, {40, 1000, 10, 451450},
  };
  for (const auto &[s, d, b, index] : cases) {
    EXPECT_EQ(fuzzy::grid_index(s, d, b), index) << s << ", " << d << ", " << b;
  }
}

TEST(GridIndex, CoversEveryPointExactlyOnce) {
  // Counting in storage order makes a gap, a repeat or a changed nesting fail at the first wrong
  // point.
  std::size_t expected = 0;
  for (int s = 0; s < fuzzy::SPEED_STEPS; ++s) {
    for (int d = 0; d < fuzzy::DISTANCE_STEPS; ++d) {
      for (int b = 0; b < fuzzy::BRAKE_STEPS; ++b) {
        ASSERT_EQ(fuzzy::grid_index(s, d, b), expected++);
      }
    }
  }
  EXPECT_EQ(expected, fuzzy::GRID_POINTS);
}

} // namespace
