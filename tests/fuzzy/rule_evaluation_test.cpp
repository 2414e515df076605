/*
 * Checks the two rules evaluated directly at real values, without a table lookup. At the grid
 * points the results must equal the built tables bit for bit; between them they are held to values
 * worked out by hand. Further tests check the single sets, which sets each rule uses, and the
 * limits within which a query is accepted.
 */
#include "fuzzy/rule_evaluation.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "fuzzy/rule_tables.hpp"
#include "fuzzy/variables.hpp"

namespace {

// Comparing bit patterns is stricter than ==, which takes 0.0 and -0.0 as equal.
std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// At every grid point the rules evaluated at the values themselves give the
// very doubles the tables hold, so --exact and the tables agree to the bit.
TEST(RuleEvaluation, IsTheTablesOwnAtEveryGridPoint) {
  fuzzy::RuleTables tables = fuzzy::build_rule_tables().value();
  // Aggregation fills the total_mui column from both rules' outputs, so it has to run before that
  // column is compared below.
  fuzzy::aggregate_total_mui(tables);
  for (std::size_t n = 0; n < fuzzy::GRID_POINTS; ++n) {
    const fuzzy::GridPoint &p1 = tables.rule1_points[n];
    const fuzzy::GridPoint &p2 = tables.rule2_points[n];
    // Rule 1's record supplies the coordinates for both rules, which works because the two tables
    // hold the same point at the same index.
    const fuzzy::RuleBaseDegrees d = fuzzy::evaluate_rule_base(p1.speed, p1.distance, p1.brake);
    ASSERT_EQ(bits(d.rule1.mui_speed), bits(p1.mui_speed)) << n;
    ASSERT_EQ(bits(d.rule1.mui_distance), bits(p1.mui_distance)) << n;
    ASSERT_EQ(bits(d.rule1.mui_brake), bits(p1.mui_brake)) << n;
    ASSERT_EQ(bits(d.rule1.mui_rule), bits(p1.mui_rule)) << n;
    ASSERT_EQ(bits(d.rule2.mui_speed), bits(p2.mui_speed)) << n;
    ASSERT_EQ(bits(d.rule2.mui_distance), bits(p2.mui_distance)) << n;
    ASSERT_EQ(bits(d.rule2.mui_brake), bits(p2.mui_brake)) << n;
    ASSERT_EQ(bits(d.rule2.mui_rule), bits(p2.mui_rule)) << n;
    ASSERT_EQ(bits(d.total_mui), bits(tables.total_mui[n])) << n;
  }
}

struct RealQuery {
  double speed;
  double distance;
  double brake;
  double rule1; // worked out by hand from the sets, to a few units in the last place
  double rule2;
};

std::ostream &operator<<(std::ostream &out, const RealQuery &q) {
  return out << q.speed << ' ' << q.distance << ' ' << q.brake;
}

class RuleBaseAtRealValuesTest : public testing::TestWithParam<RealQuery> {};

TEST_P(RuleBaseAtRealValuesTest, CombinesBothRulesByTheMaximum) {
  const RealQuery &q = GetParam();
  const fuzzy::RuleBaseDegrees d = fuzzy::evaluate_rule_base(q.speed, q.distance, q.brake);
  // The hand-worked figures are decimal and may differ in the last places, hence the tolerance.
  // The relations below are exact, because the same operations on the same doubles must give the
  // same result.
  EXPECT_NEAR(d.rule1.mui_rule, q.rule1, 1e-12);
  EXPECT_NEAR(d.rule2.mui_rule, q.rule2, 1e-12);
  EXPECT_EQ(d.total_mui, std::max(d.rule1.mui_rule, d.rule2.mui_rule));
  // The minimum covers speed and distance only; brake then scales it. Taking the minimum of all
  // three would give a different strength.
  EXPECT_EQ(d.rule1.mui_rule,
            std::min(d.rule1.mui_speed, d.rule1.mui_distance) * d.rule1.mui_brake);
  EXPECT_EQ(d.rule2.mui_rule,
            std::min(d.rule2.mui_speed, d.rule2.mui_distance) * d.rule2.mui_brake);
}

// At 24.9, 600.7, 4.5 rule 1 has speed 1 - 4.9/8 = 0.3875 and distance 1 - 99.3/200 = 0.5035, so
// speed limits it: 0.3875 * 0.75 = 0.290625. Rule 2 has 0.6125 and 0.4965, so distance limits it:
// 0.4965 * 0.75 = 0.372375, which becomes the total.
INSTANTIATE_TEST_SUITE_P(
    Queries, RuleBaseAtRealValuesTest,
    testing::Values(
        // 0.75 * 0.75 against 0.25 * 0.75: between the grid points, not at 22, 650, 4.
        RealQuery{22, 650, 4.5, 0.5625, 0.1875}, RealQuery{24.5, 600, 4, 0.4375, 0.25},
        RealQuery{24.9, 600.7, 4.5, 0.290625, 0.372375}, RealQuery{26.7, 520, 5, 0.05, 0.8375},
        // Each rule at its own peak, the other at a foot.
        RealQuery{20, 700, 4, 1, 0}, RealQuery{28, 500, 5, 0, 1},
        // Just inside each set's feet.
        RealQuery{12.5, 700, 4, 0.0625, 0}, RealQuery{20, 501, 4, 0.005, 0},
        RealQuery{20, 700, 2.5, 0.25, 0}, RealQuery{35.5, 500, 5, 0, 0.0625},
        // The ends of each range, where every set is 0.
        RealQuery{0, 0, 0, 0, 0}, RealQuery{40, 1000, 10, 0, 0}));

struct SetCase {
  // Since C++17 noexcept is part of the function type, so a set that loses its noexcept no longer
  // converts to this pointer.
  double (*set)(double) noexcept;
  const char *name;
  double x;
  double degree; // from the set's own formula: 1 - |x - peak| * slope inside the feet, else 0
};

std::ostream &operator<<(std::ostream &out, const SetCase &c) {
  return out << c.name << '(' << c.x << ')';
}

class RuleDegreesTest : public testing::TestWithParam<SetCase> {};

// A rule's degrees are its sets' own at real values, on both sides of the peak.
TEST_P(RuleDegreesTest, AreTheSetsOwn) {
  const SetCase &c = GetParam();
  EXPECT_NEAR(c.set(c.x), c.degree, 1e-12);
}

// Some points lie just inside a foot: distance_700 reaches 0 at 900 and still gives 0.0025 at
// 899.5, and brake_5 reaches 0 at 7 and gives 0.005 at 6.99.
INSTANTIATE_TEST_SUITE_P(
    RealValues, RuleDegreesTest,
    testing::Values(SetCase{fuzzy::speed_20, "speed_20", 24.9, 1 - 4.9 * 0.125},
                    SetCase{fuzzy::speed_20, "speed_20", 15.25, 1 - 4.75 * 0.125},
                    SetCase{fuzzy::distance_700, "distance_700", 600.7, 1 - 99.3 / 200},
                    SetCase{fuzzy::distance_700, "distance_700", 899.5, 1 - 199.5 / 200},
                    SetCase{fuzzy::brake_4, "brake_4", 4.5, 0.75},
                    SetCase{fuzzy::brake_4, "brake_4", 2.1, 1 - 1.9 * 0.5},
                    SetCase{fuzzy::speed_28, "speed_28", 24.9, 1 - 3.1 * 0.125},
                    SetCase{fuzzy::distance_500, "distance_500", 600.7, 1 - 100.7 / 200},
                    SetCase{fuzzy::brake_5, "brake_5", 6.99, 1 - 1.99 * 0.5}));

// At this query the rules' speed degrees differ, 0.3875 against 0.6125, and so do their distance
// degrees, so rules with exchanged sets would be noticed.
TEST(RuleEvaluation, GivesEachRuleItsOwnSets) {
  const fuzzy::RuleDegrees r1 = fuzzy::evaluate_rule(fuzzy::rule_1, 24.9, 600.7, 4.5);
  EXPECT_EQ(r1.mui_speed, fuzzy::speed_20(24.9));
  EXPECT_EQ(r1.mui_distance, fuzzy::distance_700(600.7));
  EXPECT_EQ(r1.mui_brake, fuzzy::brake_4(4.5));
  const fuzzy::RuleDegrees r2 = fuzzy::evaluate_rule(fuzzy::rule_2, 24.9, 600.7, 4.5);
  EXPECT_EQ(r2.mui_speed, fuzzy::speed_28(24.9));
  EXPECT_EQ(r2.mui_distance, fuzzy::distance_500(600.7));
  EXPECT_EQ(r2.mui_brake, fuzzy::brake_5(4.5));
}

struct RangeCase {
  double speed;
  double distance;
  double brake;
  bool within;
};

std::ostream &operator<<(std::ostream &out, const RangeCase &c) {
  return out << c.speed << ' ' << c.distance << ' ' << c.brake;
}

class RangesTest : public testing::TestWithParam<RangeCase> {};

TEST_P(RangesTest, IncludeBothEndsAndNothingBeyond) {
  const RangeCase &c = GetParam();
  EXPECT_EQ(fuzzy::within_ranges(c.speed, c.distance, c.brake), c.within);
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
// The very next double above 40 shows that the limit has no tolerance. These are const and not
// constexpr because std::nextafter can be used in constant expressions only from C++23.
const double above_40 = std::nextafter(40.0, 50.0);
const double below_0 = std::nextafter(0.0, -1.0);

// The range test looks at the value itself, not its truncation: -0.5 is outside here although grid
// matching takes it as 0. Negative zero compares equal to 0 and is inside. NaN makes each ordered
// comparison false, so a check written as "below 0 or above 40" would let it through.
INSTANTIATE_TEST_SUITE_P(
    Ends, RangesTest,
    testing::Values(RangeCase{0, 0, 0, true}, RangeCase{40, 1000, 10, true},
                    RangeCase{-0.0, -0.0, -0.0, true}, RangeCase{20, 500.5, 4.5, true},
                    RangeCase{above_40, 500, 5, false}, RangeCase{below_0, 500, 5, false},
                    RangeCase{20, std::nextafter(1000.0, 2000.0), 5, false},
                    RangeCase{20, 500, std::nextafter(10.0, 20.0), false},
                    RangeCase{20, 500, below_0, false}, RangeCase{40.5, 500, 5, false},
                    RangeCase{-0.5, 500, 5, false}, RangeCase{nan, 500, 5, false},
                    RangeCase{20, nan, 5, false}, RangeCase{20, 500, nan, false},
                    RangeCase{inf, 500, 5, false}, RangeCase{20, -inf, 5, false}));

} // namespace
