/*
 * Checks the six triangular membership functions of speed, distance and brake level, and the names
 * the rule base gives its sets. The functions travel through the test tables as plain function
 * pointers, so one test body serves all six, first at chosen points and then along a walk across
 * the whole support. The remaining tests demand identical doubles where a tolerance would hide a
 * changed formula or a lopsided triangle, and tie each set's name to its peak.
 */
#include "fuzzy/fuzzy_sets.hpp"
#include "fuzzy/rule_base.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The text in set is just the label printed on a failure; membership is what gets called, so a new
// row must keep the two in step by hand.
struct MembershipCase {
  const char *set;
  double (*membership)(double);
  double x;
  double expected;
};

std::ostream &operator<<(std::ostream &out, const MembershipCase &c) {
  return out << c.set << "(" << c.x << ")";
}

class MembershipTest : public testing::TestWithParam<MembershipCase> {};

TEST_P(MembershipTest, GivesTheDegreeOfTheTriangle) {
  const MembershipCase &c = GetParam();
  // 1 - 0.995 is not exactly 0.005 in doubles, so near, not equal.
  EXPECT_NEAR(c.membership(c.x), c.expected, 1e-12);
  // The tolerance above would accept a degree such as -1e-13, so the bounds 0 and 1 are checked
  // again without one.
  EXPECT_GE(c.membership(c.x), 0.0);
  EXPECT_LE(c.membership(c.x), 1.0);
}

// Peaks, both feet, halfway points, just outside the support, NaN and both infinities.
INSTANTIATE_TEST_SUITE_P(
    SixSets, MembershipTest,
    testing::Values(MembershipCase{"speed_20", fuzzy::speed_20, 20, 1},
                    MembershipCase{"speed_20", fuzzy::speed_20, 16, 0.5},
                    MembershipCase{"speed_20", fuzzy::speed_20, 24, 0.5},
                    MembershipCase{"speed_20", fuzzy::speed_20, 12, 0},
                    MembershipCase{"speed_20", fuzzy::speed_20, 28, 0},
                    MembershipCase{"speed_20", fuzzy::speed_20, 11.999, 0},
                    MembershipCase{"speed_20", fuzzy::speed_20, 28.001, 0},
                    MembershipCase{"speed_20", fuzzy::speed_20, 27, 0.125},
                    MembershipCase{"speed_20", fuzzy::speed_20, 13, 0.125},
                    MembershipCase{"speed_20", fuzzy::speed_20, nan, 0},
                    MembershipCase{"speed_20", fuzzy::speed_20, inf, 0},
                    MembershipCase{"speed_20", fuzzy::speed_20, -inf, 0},
                    MembershipCase{"distance_700", fuzzy::distance_700, 700, 1},
                    MembershipCase{"distance_700", fuzzy::distance_700, 600, 0.5},
                    MembershipCase{"distance_700", fuzzy::distance_700, 800, 0.5},
                    MembershipCase{"distance_700", fuzzy::distance_700, 699, 0.995},
                    MembershipCase{"distance_700", fuzzy::distance_700, 500, 0},
                    MembershipCase{"distance_700", fuzzy::distance_700, 900, 0},
                    MembershipCase{"distance_700", fuzzy::distance_700, 499, 0},
                    MembershipCase{"distance_700", fuzzy::distance_700, 900.5, 0},
                    MembershipCase{"distance_700", fuzzy::distance_700, nan, 0},
                    MembershipCase{"distance_700", fuzzy::distance_700, inf, 0},
                    MembershipCase{"brake_4", fuzzy::brake_4, 4, 1},
                    MembershipCase{"brake_4", fuzzy::brake_4, 3, 0.5},
                    MembershipCase{"brake_4", fuzzy::brake_4, 5, 0.5},
                    MembershipCase{"brake_4", fuzzy::brake_4, 2, 0},
                    MembershipCase{"brake_4", fuzzy::brake_4, 6, 0},
                    MembershipCase{"brake_4", fuzzy::brake_4, 1.5, 0},
                    MembershipCase{"brake_4", fuzzy::brake_4, -inf, 0},
                    MembershipCase{"speed_28", fuzzy::speed_28, 28, 1},
                    MembershipCase{"speed_28", fuzzy::speed_28, 20, 0},
                    MembershipCase{"speed_28", fuzzy::speed_28, 24, 0.5},
                    MembershipCase{"speed_28", fuzzy::speed_28, 36, 0},
                    MembershipCase{"speed_28", fuzzy::speed_28, 40, 0},
                    MembershipCase{"speed_28", fuzzy::speed_28, 19.5, 0},
                    MembershipCase{"speed_28", fuzzy::speed_28, nan, 0},
                    MembershipCase{"distance_500", fuzzy::distance_500, 500, 1},
                    MembershipCase{"distance_500", fuzzy::distance_500, 699, 0.005},
                    MembershipCase{"distance_500", fuzzy::distance_500, 300, 0},
                    MembershipCase{"distance_500", fuzzy::distance_500, 700, 0},
                    MembershipCase{"distance_500", fuzzy::distance_500, 520, 0.9},
                    MembershipCase{"distance_500", fuzzy::distance_500, 299, 0},
                    MembershipCase{"distance_500", fuzzy::distance_500, inf, 0},
                    MembershipCase{"brake_5", fuzzy::brake_5, 4, 0.5},
                    MembershipCase{"brake_5", fuzzy::brake_5, 5, 1},
                    MembershipCase{"brake_5", fuzzy::brake_5, 7, 0},
                    MembershipCase{"brake_5", fuzzy::brake_5, 3, 0},
                    MembershipCase{"brake_5", fuzzy::brake_5, 7.25, 0},
                    MembershipCase{"brake_5", fuzzy::brake_5, nan, 0}));

// At the printed precision both forms agree, but on the grid they are not the
// same doubles: the distance sets must divide by 200, not multiply by 0.005.
TEST(DistanceSets, DivideTheDistanceFromThePeakBy200) {
  struct DistanceSet {
    double (*membership)(double);
    double peak;
  };
  for (const DistanceSet set :
       {DistanceSet{fuzzy::distance_700, 700}, {fuzzy::distance_500, 500}}) {
    // Counted afresh for each set, as proof that the exact comparison below can tell division from
    // multiplication on this grid.
    int distances_where_forms_differ = 0;
    // Both feet are included: there delta is 200 and the formula gives exactly 0, so it needs no
    // clamp to match the membership function.
    for (int d = static_cast<int>(set.peak) - 200; d <= static_cast<int>(set.peak) + 200; ++d) {
      const double x = d;
      // Whole-number distances make delta exact, which leaves the division and the subtraction
      // from 1 as the places where rounding can enter.
      const double delta = x <= set.peak ? set.peak - x : x - set.peak;
      const double divided = 1.0 - delta / 200.0;
      // The forms are compared after the subtraction, because rounding near 1 can swallow a
      // difference between the quotient and the product.
      if (divided != 1.0 - delta * 0.005) {
        ++distances_where_forms_differ;
      }
      EXPECT_EQ(set.membership(x), divided) << "peak " << set.peak << ", distance " << d;
    }
    ASSERT_GT(distances_where_forms_differ, 0) << "no grid distance tells the two forms apart";
  }
}

// One row per set: both feet must lie equally far from the peak, and set also becomes part of the
// test's name.
struct Triangle {
  const char *set;
  double (*membership)(double);
  double left_foot;
  double peak;
  double right_foot;
};

std::ostream &operator<<(std::ostream &out, const Triangle &t) { return out << t.set; }

class TriangleTest : public testing::TestWithParam<Triangle> {};

// From two steps outside one foot to two outside the other, in half-steps: the
// degree falls linearly from the peak, is exactly 0 at and beyond both feet,
// and is never below 0, wherever a foot or a slope were misplaced.
TEST_P(TriangleTest, FallsLinearlyToZeroAtBothFeet) {
  const Triangle &t = GetParam();
  const double half_width = t.peak - t.left_foot;
  // The expected degree below uses one half-width for both slopes, so a lopsided row stops here
  // instead of failing at every point on its right side.
  ASSERT_EQ(t.right_foot - t.peak, half_width);
  // The 4 adds two units outside each foot, and the 2 turns units into half-steps. For speed_20
  // that is (28 - 12 + 4) * 2 = 40 steps, from x = 10 to x = 30.
  const int half_steps = static_cast<int>((t.right_foot - t.left_foot + 4) * 2);
  for (int step = 0; step <= half_steps; ++step) {
    // Multiples of 0.5 are exact in binary, so x lands exactly on the feet and the peak, which the
    // exact check for 0 relies on. Adding up a step such as 0.1 would drift past them.
    const double x = t.left_foot - 2 + step * 0.5;
    const double from_peak = x < t.peak ? t.peak - x : x - t.peak;
    // For brake_4 at x = 5.5 the distance from the peak is 1.5 and the half-width 2, which gives
    // 0.25; from 6 onwards the degree stays 0.
    const double expected = from_peak >= half_width ? 0.0 : 1.0 - from_peak / half_width;
    const double degree = t.membership(x);
    EXPECT_NEAR(degree, expected, 1e-12) << t.set << "(" << x << ")";
    EXPECT_GE(degree, 0.0) << t.set << "(" << x << ")";
    // At and beyond the feet the degree must be 0 itself, since a tiny leftover would pass the
    // tolerance above and still count as a rule that fires.
    if (x <= t.left_foot || x >= t.right_foot) {
      EXPECT_EQ(degree, 0.0) << t.set << "(" << x << ")";
    }
  }
}

// The lambda at the end names each test after its set, so those names must be unique and hold
// nothing but letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    SixSets, TriangleTest,
    testing::Values(Triangle{"speed_20", fuzzy::speed_20, 12, 20, 28},
                    Triangle{"distance_700", fuzzy::distance_700, 500, 700, 900},
                    Triangle{"brake_4", fuzzy::brake_4, 2, 4, 6},
                    Triangle{"speed_28", fuzzy::speed_28, 20, 28, 36},
                    Triangle{"distance_500", fuzzy::distance_500, 300, 500, 700},
                    Triangle{"brake_5", fuzzy::brake_5, 3, 5, 7}),
    [](const testing::TestParamInfo<Triangle> &param) { return std::string(param.param.set); });

// The sets are symmetric: mirrored points about the peak have the same degree.
TEST(Sets, AreSymmetricAboutThePeak) {
  // Offsets run from 0 to 10, past the feet of both sets, which lie 8 and 2 from their peaks.
  // Quarters are exact in binary, so the two points are true mirror images and their degrees can
  // be compared for equality.
  for (int quarters = 0; quarters <= 40; ++quarters) {
    const double offset = quarters * 0.25;
    EXPECT_EQ(fuzzy::speed_20(20 - offset), fuzzy::speed_20(20 + offset)) << offset;
    EXPECT_EQ(fuzzy::brake_5(5 - offset), fuzzy::brake_5(5 + offset)) << offset;
  }
}

// The picture and its labels are drawn from the rule base, so each set's name
// must say its variable and its peak.
TEST(RuleBase, NamesEachSetAfterItsVariableAndPeak) {
  // The cast drops the decimals that std::to_string would print for a double: a speed peak of 20
  // gives speed_20, not speed_20.000000. It also truncates, so this naming suits whole-number
  // peaks.
  const auto expected_name = [](const char *variable, const fuzzy::TriangularSet &set) {
    return std::string(variable) + "_" + std::to_string(static_cast<int>(set.peak));
  };
  for (const fuzzy::Rule &rule : fuzzy::rule_base) {
    EXPECT_EQ(rule.speed_set.name, expected_name("speed", rule.speed_set));
    EXPECT_EQ(rule.distance_set.name, expected_name("distance", rule.distance_set));
    EXPECT_EQ(rule.brake_set.name, expected_name("brake", rule.brake_set));
  }
  // The loop would still pass with the two rules swapped; these literal names pin their order.
  EXPECT_EQ(fuzzy::rule_base[0].speed_set.name, "speed_20");
  EXPECT_EQ(fuzzy::rule_base[1].brake_set.name, "brake_5");
}

// A peak and a foot are used because their degrees, 1 and 0, are exact. The build stops here if
// either function can no longer be evaluated in a constant expression.
static_assert(fuzzy::speed_20(20) == 1.0 && fuzzy::brake_4(2) == 0.0,
              "membership is usable at compile time");

} // namespace
