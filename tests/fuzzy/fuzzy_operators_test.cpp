/*
 * Checks the pairwise minimum and maximum and the strength of a fired rule against small tables
 * worked out by hand. Minimum and maximum hand back one of their operands, so they are compared
 * exactly, while the rule's product may differ by a few ulps. A separate test pins which operand
 * comes back when the two compare equal or one is NaN.
 */
#include "fuzzy/fuzzy_operators.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct OperatorCase {
  double a;
  double b;
  double min;
  double max;
};

std::ostream &operator<<(std::ostream &out, const OperatorCase &c) {
  return out << c.a << "," << c.b;
}

class MinMaxTest : public testing::TestWithParam<OperatorCase> {};

TEST_P(MinMaxTest, PickTheSmallerAndTheLarger) {
  const OperatorCase &c = GetParam();
  EXPECT_EQ(fuzzy::fuzzy_min(c.a, c.b), c.min);
  EXPECT_EQ(fuzzy::fuzzy_max(c.a, c.b), c.max);
}

INSTANTIATE_TEST_SUITE_P(Degrees, MinMaxTest,
                         testing::Values(OperatorCase{0.5, 0.5, 0.5, 0.5},
                                         OperatorCase{0.25, 0.75, 0.25, 0.75},
                                         OperatorCase{0.75, 0.25, 0.25, 0.75},
                                         OperatorCase{0, 1, 0, 1}, OperatorCase{1, 0, 0, 1},
                                         OperatorCase{0, 0, 0, 0}));

// Which operand wins a tie or a failed comparison is part of the definition.
TEST(MinMax, ResolveTiesAndNaNByOperandOrder) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The two zeros compare equal, so EXPECT_EQ could not tell which operand was returned; the sign
  // bit can.
  EXPECT_TRUE(std::signbit(fuzzy::fuzzy_min(-0.0, 0.0))); // b >= a: a
  EXPECT_FALSE(std::signbit(fuzzy::fuzzy_min(0.0, -0.0)));
  EXPECT_TRUE(std::signbit(fuzzy::fuzzy_max(0.0, -0.0))); // not b < a: b
  // A comparison with NaN is false, so both operators fall through to b: a NaN in a is dropped,
  // one in b comes back.
  EXPECT_EQ(fuzzy::fuzzy_min(nan, 0.5), 0.5);
  EXPECT_TRUE(std::isnan(fuzzy::fuzzy_min(0.5, nan)));
  EXPECT_TRUE(std::isnan(fuzzy::fuzzy_max(0.5, nan)));
  EXPECT_EQ(fuzzy::fuzzy_max(nan, 0.5), 0.5);
}

struct FireCase {
  double speed;
  double distance;
  double brake;
  double expected;
};

std::ostream &operator<<(std::ostream &out, const FireCase &c) {
  return out << c.speed << "," << c.distance << "," << c.brake;
}

class FireRuleTest : public testing::TestWithParam<FireCase> {};

TEST_P(FireRuleTest, ScalesTheConsequentByTheWeakerAntecedent) {
  const FireCase &c = GetParam();
  EXPECT_DOUBLE_EQ(fuzzy::fire_rule(c.speed, c.distance, c.brake), c.expected);
}

// At 0.25 and 0.9 with brake 1 the result is 0.25; multiplying the antecedents would give 0.225.
// The swapped row shows that either one can be the weaker.
INSTANTIATE_TEST_SUITE_P(Rules, FireRuleTest,
                         testing::Values(FireCase{1, 0.995, 0.5, 0.4975}, FireCase{0.5, 0.5, 0, 0},
                                         FireCase{1, 1, 1, 1}, FireCase{0.5, 0.5, 0.5, 0.25},
                                         FireCase{0.25, 0.9, 1, 0.25}, FireCase{0.9, 0.25, 1, 0.25},
                                         FireCase{0, 1, 1, 0}));

} // namespace
