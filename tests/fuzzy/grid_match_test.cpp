/*
 * Checks how a real-valued query is matched to a grid point. Each value is cut toward zero to a
 * 32-bit integer, and one that does not fit becomes a negative marker that equals no grid
 * coordinate. The comparison is tested in two forms, one taking the raw query and one taking a
 * query truncated beforehand, and both must agree. The last test runs the scan over a built table
 * and expects the index that direct arithmetic gives.
 */
#include "fuzzy/grid_match.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tables_fixture.hpp"

#include <cstdint>
#include <iomanip>
#include <limits>

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

struct TruncateCase {
  double x;
  std::int32_t expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TruncateCase; otherwise a parameter is shown as raw bytes.
std::ostream &operator<<(std::ostream &out, const TruncateCase &c) { return out << c.x; }

class TruncateToIntTest : public testing::TestWithParam<TruncateCase> {};

TEST_P(TruncateToIntTest, TruncatesTowardZeroOrGivesNoCoordinate) {
  EXPECT_EQ(fuzzy::truncate_to_int(GetParam().x), GetParam().expected) << GetParam().x;
}

constexpr std::int32_t none = fuzzy::out_of_range_int;

// The fraction is dropped before the range is judged: 2147483647.9 still gives 2147483647, while
// 2147483648.0 gives none. The lowest value is written as -2147483647 - 1 because 2147483648 alone
// does not fit a 32-bit int.
INSTANTIATE_TEST_SUITE_P(
    Values, TruncateToIntTest,
    testing::Values(TruncateCase{24.9, 24}, TruncateCase{-0.9, 0}, TruncateCase{999.9, 999},
                    TruncateCase{-0.0, 0}, TruncateCase{-1.0, -1}, TruncateCase{-1.5, -1},
                    TruncateCase{40.999999, 40}, TruncateCase{2147483647.0, 2147483647},
                    TruncateCase{2147483647.9, 2147483647},
                    TruncateCase{-2147483648.0, -2147483647 - 1},
                    TruncateCase{-2147483648.9, -2147483647 - 1}, TruncateCase{2147483648.0, none},
                    TruncateCase{-2147483649.0, none}, TruncateCase{1e10, none},
                    TruncateCase{-1e10, none}, TruncateCase{nan, none}, TruncateCase{inf, none},
                    TruncateCase{-inf, none}));

TEST(OutOfRangeInt, IsNoGridCoordinate) { EXPECT_LT(fuzzy::out_of_range_int, 0); }

struct MatchCase {
  double speed;
  double distance;
  double brake;
  bool matches;
};

// Six digits, the stream's default, would show 24.999999 as 25 and make a matching case look like
// a failing one.
std::ostream &operator<<(std::ostream &out, const MatchCase &c) {
  return out << std::setprecision(10) << c.speed << "," << c.distance << "," << c.brake;
}

class MatchesQueryTest : public testing::TestWithParam<MatchCase> {};

TEST_P(MatchesQueryTest, ComparesTruncatedCoordinates) {
  const fuzzy::GridPoint point{24, 600, 4, 0.5, 0.5, 1, 0.5};
  const MatchCase &c = GetParam();
  EXPECT_EQ(fuzzy::matches_query(point, c.speed, c.distance, c.brake), c.matches);
  // The scan's form, for points whose coordinates are grid values.
  EXPECT_EQ(fuzzy::matches_grid_point(point, fuzzy::truncate_query(c.speed, c.distance, c.brake)),
            c.matches);
}

// Adding 4294967296, which is 2 to the 32nd, to 600 catches a conversion that keeps only the low
// 32 bits, since that would wrap back to 600 and match.
INSTANTIATE_TEST_SUITE_P(
    AgainstPoint24_600_4, MatchesQueryTest,
    testing::Values(MatchCase{24, 600, 4, true}, MatchCase{24.9, 600.7, 4.5, true},
                    MatchCase{24.999999, 600.999999, 4.999999, true}, MatchCase{25, 600, 4, false},
                    MatchCase{24, 601, 4, false}, MatchCase{24, 600, 5, false},
                    MatchCase{23.9, 600, 4, false}, MatchCase{24, 600, nan, false},
                    MatchCase{1e10, 600, 4, false}, MatchCase{24, 600 + 4294967296.0, 4, false}));

TEST(MatchesQuery, TruncatesThePointsCoordinatesToo) {
  // All three coordinates truncate to 0, the negative one included, so a query anywhere strictly
  // between -1 and 1 on each axis matches.
  const fuzzy::GridPoint fractional{0.5, 0.9, -0.5, 0, 0, 0, 0};
  EXPECT_TRUE(fuzzy::matches_query(fractional, 0, 0, 0));
  EXPECT_TRUE(fuzzy::matches_query(fractional, -0.5, 0.25, 0.75));
  EXPECT_TRUE(fuzzy::matches_grid_point(fractional, fuzzy::truncate_query(-0.5, 0.25, 0.75)));
  EXPECT_FALSE(fuzzy::matches_grid_point(fractional, fuzzy::truncate_query(1, 0, 0)));
}

// Every grid coordinate truncates to itself in the scan's form.
TEST(MatchesQuery, EveryGridCoordinateTruncatesToItself) {
  // Distance has the longest axis, 0 to 1000, so this loop also covers the values speed and brake
  // can take.
  for (int coordinate = 0; coordinate < fuzzy::DISTANCE_STEPS; ++coordinate) {
    ASSERT_EQ(fuzzy::truncate_grid_coordinate(coordinate), coordinate);
    ASSERT_EQ(fuzzy::truncate_grid_coordinate(coordinate),
              fuzzy::truncate_to_int(static_cast<double>(coordinate)));
  }
}

class ScanGridTest : public test_support::TablesTest {};

// The scan finds the query's point whether it reads ahead or not: the point
// grid_point_index gives, and none off the grid.
TEST_F(ScanGridTest, FindsTheSamePointEitherWay) {
  // The second query truncates to 24, 600, 4, and -0.5 counts as speed 0, so both are on the grid.
  // Speed 41 is one step past the end, and 1e10 fits no 32-bit integer.
  for (const auto &[s, d, b] : std::vector<std::array<double, 3>>{{0, 0, 0},
                                                                  {24.9, 600.7, 4.5},
                                                                  {40, 1000, 10},
                                                                  {-0.5, 0, 10},
                                                                  {41, 700, 4},
                                                                  {1e10, 1, 1}}) {
    for (const fuzzy::ReadAhead read_ahead : {fuzzy::ReadAhead::ahead, fuzzy::ReadAhead::none}) {
      EXPECT_EQ(
          fuzzy::scan_grid(tables->rule1_points.get(), fuzzy::truncate_query(s, d, b), read_ahead),
          fuzzy::grid_point_index(s, d, b))
          << s << ' ' << d << ' ' << b;
    }
  }
}

} // namespace
