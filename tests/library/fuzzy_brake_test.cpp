// The library's interface as a caller sees it, through the public header
// alone, against an oracle written from the published sets.
#include "fuzzy_brake/fuzzy_brake.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>

namespace {

// Checks the brake model along three routes: degrees at exact values, a crisp brake level for a
// speed and a distance, and lookups in a precomputed grid. Tables of cases fix worked numbers and
// refusals, and random points are compared with a second formula for the same triangles. The grid
// tests share one set of tables, built before the first of them and freed after the last. The
// exact functions refuse 40.000001 as a speed, while the grid accepts it because it truncates to a
// grid point.
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// A triangle from its published feet and peak, computed another way than the model.
double triangle(const fuzzy_brake::Set &set, double x) {
  // The half width is taken from the left side alone, so the formula holds for symmetric
  // triangles. Rule 1's speed set runs from its foot at 12 to its peak at 20, so at 24 it gives 1
  // - 4/8 = 0.5.
  const double half_width = set.peak - set.left_foot;
  return std::max(0.0, 1.0 - std::abs(x - set.peak) / half_width);
}

double oracle_rule(const fuzzy_brake::Rule &rule, double speed, double distance, double brake) {
  // A rule's strength is the smaller of its two input degrees, and it scales the brake set rather
  // than clipping it. For rule 1 at (20, 699, 3) this is min(1, 0.995) * 0.5 = 0.4975.
  return std::min(triangle(rule.speed, speed), triangle(rule.distance, distance)) *
         triangle(rule.brake, brake);
}

struct AtValues {
  double speed;
  double distance;
  double brake;
  std::optional<double> total_mui;
};

class TotalMui : public testing::TestWithParam<AtValues> {};

TEST_P(TotalMui, IsTheDegreeAtTheValues) {
  const AtValues &c = GetParam();
  // The first row is max(0.5, 0.25) = 0.5. In the second, rule 2 wins with min(0.6125, 0.4965) *
  // 0.75 = 0.372375; the expected number is written out to its rounding because the comparison is
  // exact.
  EXPECT_EQ(fuzzy_brake::total_mui(c.speed, c.distance, c.brake), c.total_mui)
      << c.speed << " " << c.distance << " " << c.brake;
  EXPECT_EQ(fuzzy_brake::rule_outputs(c.speed, c.distance, c.brake).has_value(),
            c.total_mui.has_value());
  EXPECT_EQ(fuzzy_brake::within_ranges(c.speed, c.distance, c.brake), c.total_mui.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    PeaksFeetEndsAndOutside, TotalMui,
    testing::Values(AtValues{24, 600, 4, 0.5}, AtValues{24.9, 600.7, 4.5, 0.3723749999999998},
                    AtValues{20, 700, 4, 1.0}, AtValues{28, 500, 5, 1.0}, AtValues{12, 700, 4, 0.0},
                    AtValues{0, 0, 0, 0.0}, AtValues{40, 1000, 10, 0.0}, AtValues{-0.0, 0, 0, 0.0},
                    AtValues{-1e-300, 600, 4, std::nullopt},
                    AtValues{40.000001, 600, 4, std::nullopt},
                    AtValues{24, 1000.5, 4, std::nullopt}, AtValues{24, 600, 10.25, std::nullopt},
                    AtValues{nan, 600, 4, std::nullopt}, AtValues{24, nan, 4, std::nullopt},
                    AtValues{24, 600, nan, std::nullopt}, AtValues{inf, 600, 4, std::nullopt},
                    AtValues{24, -inf, 4, std::nullopt}));

TEST(RuleOutputs, AgreeWithTheTrianglesOfThePublishedSets) {
  std::mt19937_64 random(26);
  std::uniform_real_distribution<double> speed(0, 40);
  std::uniform_real_distribution<double> distance(0, 1000);
  std::uniform_real_distribution<double> brake(0, 10);
  for (int i = 0; i < 20000; ++i) {
    const double s = speed(random);
    const double d = distance(random);
    const double b = brake(random);
    const auto outputs = fuzzy_brake::rule_outputs(s, d, b);
    ASSERT_TRUE(outputs);
    const double rule1 = oracle_rule(fuzzy_brake::rules[0], s, d, b);
    const double rule2 = oracle_rule(fuzzy_brake::rules[1], s, d, b);
    // The oracle reaches the degrees by a different formula, so they agree to rounding error. The
    // total is compared exactly further down because it is simply the larger of the two rule
    // degrees.
    ASSERT_NEAR(outputs->rule1.mui_rule, rule1, 1e-12) << s << " " << d << " " << b;
    ASSERT_NEAR(outputs->rule2.mui_rule, rule2, 1e-12) << s << " " << d << " " << b;
    ASSERT_NEAR(outputs->rule1.mui_speed, triangle(fuzzy_brake::rules[0].speed, s), 1e-12);
    ASSERT_NEAR(outputs->rule2.mui_distance, triangle(fuzzy_brake::rules[1].distance, d), 1e-12);
    ASSERT_EQ(outputs->total_mui, std::max(outputs->rule1.mui_rule, outputs->rule2.mui_rule));
    ASSERT_EQ(fuzzy_brake::total_mui(s, d, b), outputs->total_mui);
  }
}

TEST(Methods, AreFoundByTheirNamesAndNoOthers) {
  for (std::size_t i = 0; i < fuzzy_brake::method_names.size(); ++i) {
    // The position of a name in method_names is the value of its enumerator, so the two lists must
    // be kept in one order.
    EXPECT_EQ(fuzzy_brake::method_named(fuzzy_brake::method_names[i]),
              static_cast<fuzzy_brake::Method>(i));
  }
  for (const char *name : {"", "Centroid", "median", "centroid ", "mo"}) {
    EXPECT_EQ(fuzzy_brake::method_named(name), std::nullopt) << name;
  }
}

struct Level {
  fuzzy_brake::Method method;
  double speed;
  double distance;
  std::optional<double> level;
};

class BrakeLevel : public testing::TestWithParam<Level> {};

// At (22, 650) the set is the larger of 0.75 times the triangle on 2, 4, 6 and 0.25 times that on
// 3, 5, 7. The two cross at 5.5, so the area is 1.59375 and the moment 6.578125, whose quotient is
// 421/102. The bisector leaves half the area, 0.796875, on its right, which gives (6 - x)^2 =
// 3.75.
TEST_P(BrakeLevel, IsWorkedByHand) {
  const Level &c = GetParam();
  const std::optional<double> level = fuzzy_brake::brake_level(c.speed, c.distance, c.method);
  // No level comes back where no rule fires, as at speed 5, below the feet of both speed sets, or
  // where an input is NaN or outside its range. The check is an ASSERT because *level is read
  // next.
  ASSERT_EQ(level.has_value(), c.level.has_value());
  if (c.level) {
    EXPECT_NEAR(*level, *c.level, 1e-14);
  }
}

// At speed 22 and distance 650 the strengths are 0.75 and 0.25.
INSTANTIATE_TEST_SUITE_P(
    EachMethod, BrakeLevel,
    testing::Values(Level{fuzzy_brake::Method::centroid, 22, 650, 421.0 / 102.0},
                    Level{fuzzy_brake::Method::bisector, 22, 650, 6 - std::sqrt(15.0) / 2},
                    Level{fuzzy_brake::Method::som, 22, 650, 4.0},
                    Level{fuzzy_brake::Method::lom, 22, 650, 4.0},
                    Level{fuzzy_brake::Method::mom, 20, 700, 4.0},
                    Level{fuzzy_brake::Method::centroid, 28, 500, 5.0},
                    Level{fuzzy_brake::Method::centroid, 5, 650, std::nullopt},
                    Level{fuzzy_brake::Method::centroid, 41, 650, std::nullopt},
                    Level{fuzzy_brake::Method::centroid, 22, nan, std::nullopt}));

TEST(BrakeLevel, IsTheCentroidWhenNoMethodIsNamed) {
  EXPECT_EQ(fuzzy_brake::brake_level(22, 650),
            fuzzy_brake::brake_level(22, 650, fuzzy_brake::Method::centroid));
}

struct Truncation {
  double speed;
  double distance;
  double brake;
  std::optional<std::size_t> index;
};

// The brake varies fastest, then the distance, then the speed. With 1001 distance steps and 11
// brake steps, (24, 600, 4) is (24 * 1001 + 600) * 11 + 4 = 270868.
constexpr std::size_t index_of(std::size_t speed, std::size_t distance, std::size_t brake) {
  return (speed * fuzzy_brake::distance_steps + distance) * fuzzy_brake::brake_steps + brake;
}

class GridPointIndex : public testing::TestWithParam<Truncation> {};

TEST_P(GridPointIndex, TruncatesTowardZero) {
  const Truncation &c = GetParam();
  EXPECT_EQ(fuzzy_brake::grid_point_index(c.speed, c.distance, c.brake), c.index)
      << c.speed << " " << c.distance << " " << c.brake;
}

// Values between -1 and 0 truncate to 0 and are on the grid, while -1 itself is not. The huge ones
// must be refused before they become integers: converting 1e300 is undefined in C++, and
// -4294967296.5 cut to 32 bits would wrap to 0.
INSTANTIATE_TEST_SUITE_P(
    OnAndOffTheGrid, GridPointIndex,
    testing::Values(Truncation{24.9, 600.7, 4.5, index_of(24, 600, 4)},
                    Truncation{-0.9, -0.5, -0.0, index_of(0, 0, 0)},
                    Truncation{40.99, 1000.99, 10.99, fuzzy_brake::grid_points - 1},
                    Truncation{41, 600, 4, std::nullopt}, Truncation{-1, 600, 4, std::nullopt},
                    Truncation{24, 1001, 4, std::nullopt}, Truncation{24, 600, 11, std::nullopt},
                    Truncation{nan, 600, 4, std::nullopt}, Truncation{24, inf, 4, std::nullopt},
                    Truncation{24, 600, -inf, std::nullopt},
                    Truncation{1e300, 600, 4, std::nullopt},
                    Truncation{24, -4294967296.5, 4, std::nullopt}));

class Grid : public testing::Test {
protected:
  // release() hands the tables from their owning pointer to the static one, so they outlive this
  // call and the deleter has to be run by hand at the end.
  static void SetUpTestSuite() { tables = fuzzy_brake::build_grid_tables().release(); }
  static void TearDownTestSuite() {
    fuzzy_brake::GridTablesDeleter{}(tables);
    tables = nullptr;
  }
  static inline const fuzzy_brake::GridTables *tables = nullptr;
};

TEST_F(Grid, EveryPointIsTheExactDegreeThere) {
  ASSERT_NE(tables, nullptr);
  const auto rule1 = fuzzy_brake::rule1_points(*tables);
  const auto rule2 = fuzzy_brake::rule2_points(*tables);
  const auto total = fuzzy_brake::total_mui_table(*tables);
  ASSERT_EQ(rule1.size(), fuzzy_brake::grid_points);
  ASSERT_EQ(rule2.size(), fuzzy_brake::grid_points);
  ASSERT_EQ(total.size(), fuzzy_brake::grid_points);
  std::size_t n = 0;
  for (int s = 0; s < fuzzy_brake::speed_steps; ++s) {
    for (int d = 0; d < fuzzy_brake::distance_steps; ++d) {
      // n advances with the innermost loop, so it runs through the tables in the order of
      // index_of; nesting the loops otherwise would compare the wrong points.
      for (int b = 0; b < fuzzy_brake::brake_steps; ++b, ++n) {
        ASSERT_EQ(rule1[n].speed, s);
        ASSERT_EQ(rule2[n].distance, d);
        ASSERT_EQ(rule1[n].brake, b);
        const auto exact = fuzzy_brake::rule_outputs(s, d, b);
        ASSERT_EQ(rule1[n].mui_rule, exact->rule1.mui_rule) << n;
        ASSERT_EQ(rule2[n].mui_rule, exact->rule2.mui_rule) << n;
        ASSERT_EQ(total[n], exact->total_mui) << n;
        ASSERT_EQ(fuzzy_brake::grid_total_mui(*tables, s + 0.5, d + 0.5, b + 0.5), total[n]);
      }
    }
  }
}

TEST_F(Grid, TheScanAndTheLookupGiveOneAnswer) {
  ASSERT_NE(tables, nullptr);
  const Truncation cases[] = {{24.9, 600.7, 4.5, {}}, {0, 0, 0, {}},  {40.5, 1000.5, 10.5, {}},
                              {20, 699, 3, {}},       {41, 0, 0, {}}, {nan, 1, 1, {}},
                              {-1, 0, 0, {}},         {5, 5, inf, {}}};
  for (const Truncation &c : cases) {
    const auto lookup = fuzzy_brake::grid_total_mui(*tables, c.speed, c.distance, c.brake);
    EXPECT_EQ(fuzzy_brake::scan_total_mui(*tables, c.speed, c.distance, c.brake), lookup)
        << c.speed << " " << c.distance << " " << c.brake;
    EXPECT_EQ(lookup.has_value(),
              fuzzy_brake::grid_point_index(c.speed, c.distance, c.brake).has_value());
  }
  EXPECT_EQ(fuzzy_brake::grid_total_mui(*tables, 20, 699, 3), 0.4975);
}

TEST_F(Grid, RuleOutputsComeFromTheTruncatedPoint) {
  ASSERT_NE(tables, nullptr);
  const auto at_point = fuzzy_brake::grid_rule_outputs(*tables, 24.9, 600.7, 4.5);
  const auto exact = fuzzy_brake::rule_outputs(24, 600, 4);
  ASSERT_TRUE(at_point && exact);
  EXPECT_EQ(at_point->rule1.mui_speed, exact->rule1.mui_speed);
  // The values are read at (24, 600, 4), where rule 1 gives min(0.5, 0.5) * 1 and rule 2 gives
  // min(0.5, 0.5) * 0.5.
  EXPECT_EQ(at_point->rule1.mui_rule, 0.5);
  EXPECT_EQ(at_point->rule2.mui_brake, exact->rule2.mui_brake);
  EXPECT_EQ(at_point->rule2.mui_rule, 0.25);
  EXPECT_EQ(at_point->total_mui, 0.5);
  EXPECT_EQ(fuzzy_brake::grid_rule_outputs(*tables, 41, 600, 4), std::nullopt);
}

} // namespace
