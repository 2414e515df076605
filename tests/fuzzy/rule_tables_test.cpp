/*
 * Checks the contents of the two rule tables and of the column that combines them. The tests share
 * one set of tables through a static pointer and read it by grid index. They cover the record
 * layout, the coordinates, each rule's degrees and output, known points worked out by hand, and
 * the region where nothing fires. One test overwrites the shared total column, and its checks
 * require the same bits to be back at the end.
 */
#include "fuzzy/rule_tables.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "fuzzy/fuzzy_operators.hpp"

namespace {

// Building takes a moment, so the tables are built once for the suite.
class RuleTablesTest : public testing::Test {
protected:
  // GoogleTest calls this once for each suite, and the parameterised suite derived from this class
  // counts as another one. The tables are therefore built again for it, after the previous suite's
  // teardown has deleted the old ones and cleared the pointer.
  static void SetUpTestSuite() {
    tables = new fuzzy::RuleTables(fuzzy::build_rule_tables().value());
    fuzzy::aggregate_total_mui(*tables);
  }
  static void TearDownTestSuite() {
    delete tables;
    tables = nullptr;
  }

  // The reference points into the shared table, so it is valid only until the suite is torn down.
  static const fuzzy::GridPoint &rule1(int s, int d, int b) {
    return tables->rule1_points[fuzzy::grid_index(s, d, b)];
  }
  static const fuzzy::GridPoint &rule2(int s, int d, int b) {
    return tables->rule2_points[fuzzy::grid_index(s, d, b)];
  }
  static double total(int s, int d, int b) { return tables->total_mui[fuzzy::grid_index(s, d, b)]; }

  static fuzzy::RuleTables *tables;
};

fuzzy::RuleTables *RuleTablesTest::tables = nullptr;

TEST(GridPointLayout, IsSevenDoublesInOrder) {
  // Seven doubles of 8 bytes leave no room for padding. The size alone would not reveal two fields
  // that changed places, so the offsets are checked as well.
  static_assert(sizeof(fuzzy::GridPoint) == 56);
  EXPECT_EQ(offsetof(fuzzy::GridPoint, speed), 0U);
  EXPECT_EQ(offsetof(fuzzy::GridPoint, distance), 8U);
  EXPECT_EQ(offsetof(fuzzy::GridPoint, brake), 16U);
  EXPECT_EQ(offsetof(fuzzy::GridPoint, mui_speed), 24U);
  EXPECT_EQ(offsetof(fuzzy::GridPoint, mui_distance), 32U);
  EXPECT_EQ(offsetof(fuzzy::GridPoint, mui_brake), 40U);
  EXPECT_EQ(offsetof(fuzzy::GridPoint, mui_rule), 48U);
}

TEST_F(RuleTablesTest, EveryRecordHoldsItsOwnCoordinatesInBothTables) {
  for (int s = 0; s < fuzzy::SPEED_STEPS; ++s) {
    for (int d = 0; d < fuzzy::DISTANCE_STEPS; ++d) {
      for (int b = 0; b < fuzzy::BRAKE_STEPS; ++b) {
        const fuzzy::GridPoint &p1 = rule1(s, d, b);
        const fuzzy::GridPoint &p2 = rule2(s, d, b);
        ASSERT_TRUE(p1.speed == s && p1.distance == d && p1.brake == b)
            << s << "," << d << "," << b;
        ASSERT_TRUE(p2.speed == s && p2.distance == d && p2.brake == b)
            << s << "," << d << "," << b;
      }
    }
  }
}

TEST_F(RuleTablesTest, EveryRecordHoldsItsRulesDegreesAndOutput) {
  for (std::size_t n = 0; n < fuzzy::GRID_POINTS; ++n) {
    const fuzzy::GridPoint &p1 = tables->rule1_points[n];
    ASSERT_EQ(p1.mui_speed, fuzzy::speed_20(p1.speed)) << n;
    ASSERT_EQ(p1.mui_distance, fuzzy::distance_700(p1.distance)) << n;
    ASSERT_EQ(p1.mui_brake, fuzzy::brake_4(p1.brake)) << n;
    // The output is recomputed from the stored degrees, so exact equality is the right test here.
    ASSERT_EQ(p1.mui_rule, fuzzy::fire_rule(p1.mui_speed, p1.mui_distance, p1.mui_brake)) << n;
    const fuzzy::GridPoint &p2 = tables->rule2_points[n];
    ASSERT_EQ(p2.mui_speed, fuzzy::speed_28(p2.speed)) << n;
    ASSERT_EQ(p2.mui_distance, fuzzy::distance_500(p2.distance)) << n;
    ASSERT_EQ(p2.mui_brake, fuzzy::brake_5(p2.brake)) << n;
    ASSERT_EQ(p2.mui_rule, fuzzy::fire_rule(p2.mui_speed, p2.mui_distance, p2.mui_brake)) << n;
  }
}

struct PointCase {
  int speed;
  int distance;
  int brake;
  double rule1;
  double rule2;
  double total;
};

std::ostream &operator<<(std::ostream &out, const PointCase &c) {
  return out << c.speed << "," << c.distance << "," << c.brake;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the one from RuleTablesTest.
class RuleTablesAtPointTest : public RuleTablesTest,
                              public testing::WithParamInterface<PointCase> {};

TEST_P(RuleTablesAtPointTest, HoldBothRuleOutputsAndTheirMaximum) {
  const PointCase &c = GetParam();
  EXPECT_NEAR(rule1(c.speed, c.distance, c.brake).mui_rule, c.rule1, 1e-12);
  EXPECT_NEAR(rule2(c.speed, c.distance, c.brake).mui_rule, c.rule2, 1e-12);
  EXPECT_NEAR(total(c.speed, c.distance, c.brake), c.total, 1e-12);
}

// At 27, 699, 4 rule 1 gives min(1 - 7/8, 1 - 1/200) * 1 = 0.125, and rule 2 gives min(1 - 1/8, 1
// - 199/200) * 0.5 = 0.0025, so the total is 0.125.
INSTANTIATE_TEST_SUITE_P(
    KnownPoints, RuleTablesAtPointTest,
    testing::Values(PointCase{20, 700, 4, 1, 0, 1}, PointCase{28, 500, 5, 0, 1, 1},
                    PointCase{24, 600, 4, 0.5, 0.25, 0.5}, PointCase{26, 520, 5, 0.05, 0.75, 0.75},
                    PointCase{27, 699, 4, 0.125, 0.0025, 0.125},
                    PointCase{20, 699, 3, 0.4975, 0, 0.4975},
                    PointCase{22, 650, 4, 0.75, 0.125, 0.75},
                    PointCase{28, 699, 4, 0, 0.0025, 0.0025}, PointCase{0, 0, 0, 0, 0, 0},
                    PointCase{40, 1000, 10, 0, 0, 0}));

TEST_F(RuleTablesTest, DegreesAtTheSharedPointsOfBothRules) {
  const fuzzy::GridPoint &p1 = rule1(20, 700, 4);
  EXPECT_EQ(p1.mui_speed, 1);
  EXPECT_EQ(p1.mui_distance, 1);
  EXPECT_EQ(p1.mui_brake, 1);
  // Speed 20 is exactly 8 below the peak at 28, which is the foot of rule 2's set, so the degree
  // is 0.
  EXPECT_EQ(rule2(20, 700, 4).mui_speed, 0);
  const fuzzy::GridPoint &p2 = rule2(24, 600, 4);
  EXPECT_EQ(p2.mui_speed, 0.5);
  EXPECT_EQ(p2.mui_distance, 0.5);
  EXPECT_EQ(p2.mui_brake, 0.5);
}

TEST_F(RuleTablesTest, NoRuleFiresOutsideTheSupports) {
  for (int s = 0; s < fuzzy::SPEED_STEPS; ++s) {
    for (int d = 0; d < fuzzy::DISTANCE_STEPS; ++d) {
      for (int b = 0; b < fuzzy::BRAKE_STEPS; ++b) {
        // The limits enclose both rules' sets together: speed from 20 - 8 to 28 + 8, distance from
        // 500 - 200 to 700 + 200, brake from 4 - 2 to 5 + 2. A point inside may still have a total
        // of 0, so there only the bounds 0 and 1 are checked.
        const bool outside = s < 12 || s > 36 || d < 300 || d > 900 || b < 2 || b > 7;
        if (outside) {
          ASSERT_EQ(total(s, d, b), 0) << s << "," << d << "," << b;
        }
        ASSERT_GE(total(s, d, b), 0);
        ASSERT_LE(total(s, d, b), 1);
      }
    }
  }
}

// Whether it reads ahead or not, twice or once: the same column, to the bit.
TEST_F(RuleTablesTest, AggregationOverwritesTheWholeColumnTheSameWayEachTime) {
  std::vector<double> first(tables->total_mui.get(), tables->total_mui.get() + fuzzy::GRID_POINTS);
  for (const fuzzy::ReadAhead read_ahead : {fuzzy::ReadAhead::none, fuzzy::ReadAhead::ahead}) {
    // An entry that the aggregation skipped would keep its NaN and differ from the saved bits. The
    // second call then runs over a filled column, showing that old contents do not enter the
    // result.
    std::fill_n(tables->total_mui.get(), fuzzy::GRID_POINTS,
                std::numeric_limits<double>::quiet_NaN());
    fuzzy::aggregate_total_mui(*tables, read_ahead);
    fuzzy::aggregate_total_mui(*tables, read_ahead);
    for (std::size_t n = 0; n < fuzzy::GRID_POINTS; ++n) {
      ASSERT_EQ(std::bit_cast<std::uint64_t>(first[n]),
                std::bit_cast<std::uint64_t>(tables->total_mui[n]))
          << n;
    }
  }
  // Equal bits show only that the runs agree with each other; this loop ties the column to the
  // larger of the two rule outputs.
  for (std::size_t n = 0; n < fuzzy::GRID_POINTS; ++n) {
    ASSERT_EQ(tables->total_mui[n],
              fuzzy::fuzzy_max(tables->rule1_points[n].mui_rule, tables->rule2_points[n].mui_rule))
        << n;
  }
}

} // namespace
