#include "fuzzy/crisp_level.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "fuzzy/fuzzy_operators.hpp"
#include "fuzzy/fuzzy_sets.hpp"

namespace {

using fuzzy::CrispMethod;

// How many doubles lie between a and b.
std::int64_t ulps_apart(double a, double b) {
  const auto ordered = [](double x) {
    const auto bits = std::bit_cast<std::int64_t>(x);
    return bits < 0 ? std::numeric_limits<std::int64_t>::min() - bits : bits;
  };
  const std::int64_t difference = ordered(a) - ordered(b);
  return difference < 0 ? -difference : difference;
}

constexpr std::int64_t few_ulps = 4;

// Worked by hand to the fraction (or the root) from the sets. Each set is a
// strength per rule; the x where the rules' scaled sets cross is in brackets.
struct HandWorked {
  std::string what;
  fuzzy::CombinedSet set;
  double centroid;
  double bisector;
  double mom;
  double som;
  double lom;
};

std::ostream &operator<<(std::ostream &out, const HandWorked &c) { return out << c.what; }

std::vector<HandWorked> hand_worked() {
  return {
      // w 3/4 and 1/4, crossing at 5.5: area 51/32, moment 421/64; half the
      // area, 51/64, is reached at 4 + t, 3/4 t - 3/16 t^2 = 3/64.
      {"22 650", fuzzy::combine_rules(22, 650), 421.0 / 102.0, 6.0 - std::sqrt(15.0) / 2.0, 4, 4,
       4},
      // Its mirror image about 4.5.
      {"w 1/4 3/4", fuzzy::combine_strengths(0.25, 0.75), 497.0 / 102.0,
       3.0 + std::sqrt(15.0) / 2.0, 5, 5, 5},
      // Equal strengths, crossing at 4.5: symmetric about it, largest at 4 and 5.
      {"24 600", fuzzy::combine_rules(24, 600), 4.5, 4.5, 4.5, 4, 5},
      {"w 1 1", fuzzy::combine_strengths(1, 1), 4.5, 4.5, 4.5, 4, 5},
      // Only one rule fires, at strength 1: the triangle itself.
      {"20 700", fuzzy::combine_rules(20, 700), 4, 4, 4, 4, 4},
      {"28 500", fuzzy::combine_rules(28, 500), 5, 5, 5, 5, 5},
      // Only one rule, at 1/2.
      {"20 600", fuzzy::combine_rules(20, 600), 4, 4, 4, 4, 4},
      // A strength of exactly 1 beside 1/2, no crossing: area 9/4, moment 19/2;
      // half the area, 9/8, is reached at 4 + t, t - t^2 / 4 = 1/8.
      {"w 1 1/2", fuzzy::combine_strengths(1, 0.5), 38.0 / 9.0, 6.0 - std::sqrt(14.0) / 2.0, 4, 4,
       4},
  };
}

class HandWorkedTest : public testing::TestWithParam<HandWorked> {};

TEST_P(HandWorkedTest, EachMethodWithinAFewUlps) {
  const HandWorked &c = GetParam();
  const std::array<std::pair<CrispMethod, double>, 5> expected{{
      {CrispMethod::centroid, c.centroid},
      {CrispMethod::bisector, c.bisector},
      {CrispMethod::mom, c.mom},
      {CrispMethod::som, c.som},
      {CrispMethod::lom, c.lom},
  }};
  for (const auto &[method, value] : expected) {
    const std::optional<double> found = fuzzy::crisp_value(c.set, method);
    ASSERT_TRUE(found) << fuzzy::method_name(method);
    EXPECT_LE(ulps_apart(*found, value), few_ulps)
        << fuzzy::method_name(method) << ": " << *found << " against " << value;
  }
}

INSTANTIATE_TEST_SUITE_P(Fractions, HandWorkedTest, testing::ValuesIn(hand_worked()));

TEST(CrispLevel, TheExampleCentroidIsExactAndItsIntegralsToo) {
  const fuzzy::CombinedSet set = fuzzy::combine_rules(22, 650);
  EXPECT_EQ(fuzzy::set_area(set), 51.0 / 32.0);
  EXPECT_EQ(fuzzy::set_moment(set), 421.0 / 64.0);
  EXPECT_EQ(fuzzy::brake_level(22, 650), 421.0 / 102.0);
  EXPECT_EQ(fuzzy::brake_level(22, 650, CrispMethod::centroid), 4.127450980392157);
  const fuzzy::Bisection b = fuzzy::bisect(set);
  EXPECT_EQ(b.half_area, 51.0 / 64.0);
  EXPECT_EQ(b.from_x, 4);
  EXPECT_EQ(b.area_before, 0.75);
}

struct Corner {
  double x;
  double mui;
  bool operator==(const Corner &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Corner &c) {
  return out << '(' << c.x << ", " << c.mui << ')';
}

std::vector<Corner> corners(const fuzzy::CombinedSet &set) {
  std::vector<Corner> found;
  for (std::size_t i = 0; i < set.point_count; ++i) {
    if (fuzzy::is_corner(set, i)) {
      found.push_back({set.points[i].x, set.points[i].mui});
    }
  }
  return found;
}

TEST(CombinedSet, HasItsCornersAndNoOthers) {
  EXPECT_EQ(corners(fuzzy::combine_rules(22, 650)),
            (std::vector<Corner>{{2, 0}, {4, 0.75}, {5.5, 0.1875}, {7, 0}}));
  EXPECT_EQ(corners(fuzzy::combine_rules(24, 600)),
            (std::vector<Corner>{{2, 0}, {4, 0.5}, {4.5, 0.375}, {5, 0.5}, {7, 0}}));
  EXPECT_EQ(corners(fuzzy::combine_rules(20, 700)), (std::vector<Corner>{{2, 0}, {4, 1}, {6, 0}}));
  EXPECT_EQ(corners(fuzzy::combine_rules(28, 500)), (std::vector<Corner>{{3, 0}, {5, 1}, {7, 0}}));
  // The scaled sets meet on the knot 5, where rule 2 takes over: 3 and 6 are no corners.
  EXPECT_EQ(corners(fuzzy::combine_strengths(1, 0.5)),
            (std::vector<Corner>{{2, 0}, {4, 1}, {5, 0.5}, {7, 0}}));
  EXPECT_TRUE(corners(fuzzy::combine_rules(5, 650)).empty());
}

TEST(CombinedSet, RunsOverTheWholeBrakeRangeInOrder) {
  const fuzzy::CombinedSet set = fuzzy::combine_rules(26, 520);
  ASSERT_GE(set.point_count, 2U);
  EXPECT_EQ(set.points[0].x, 0);
  EXPECT_EQ(set.points[set.point_count - 1].x, 10);
  for (std::size_t i = 0; i + 1 < set.point_count; ++i) {
    EXPECT_LT(set.points[i].x, set.points[i + 1].x) << i;
  }
}

struct NoLevel {
  double speed;
  double distance;
};

std::ostream &operator<<(std::ostream &out, const NoLevel &c) {
  return out << c.speed << ' ' << c.distance;
}

class NoLevelTest : public testing::TestWithParam<NoLevel> {};

TEST_P(NoLevelTest, HasNone) {
  for (const fuzzy::CrispMethodName &m : fuzzy::crisp_methods) {
    EXPECT_EQ(fuzzy::brake_level(GetParam().speed, GetParam().distance, m.method), std::nullopt)
        << m.name;
  }
}

constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    // The corners of each range, where no rule fires; the feet of the sets;
    // just outside each range; NaN and infinities.
    RangesAndFeet, NoLevelTest,
    testing::Values(NoLevel{0, 0}, NoLevel{0, 1000}, NoLevel{40, 0}, NoLevel{40, 1000},
                    NoLevel{12, 700}, NoLevel{36, 500}, NoLevel{20, 900}, NoLevel{28, 300},
                    NoLevel{24, 100}, NoLevel{5, 650}, NoLevel{-0.0001, 700}, NoLevel{40.0001, 700},
                    NoLevel{24, -1e-9}, NoLevel{24, 1000.5}, NoLevel{nan, 600}, NoLevel{24, nan},
                    NoLevel{inf, 600}, NoLevel{24, -inf}));

TEST(CrispLevel, AtTheEndsOfTheRangesWhereARuleFires) {
  // Both ends belong to the range: -0 is 0, and a rule can fire at neither
  // end, but just inside the sets a level exists.
  EXPECT_EQ(fuzzy::brake_level(-0.0, 700), std::nullopt);
  EXPECT_EQ(fuzzy::brake_level(12.5, 700), 4);
  EXPECT_EQ(fuzzy::brake_level(35.5, 500), 5);
}

// B at x straight from the sets, without the combined set's points.
double sampled_mui(double w1, double w2, double x) {
  return fuzzy::fuzzy_max(w1 * fuzzy::brake_4(x), w2 * fuzzy::brake_5(x));
}

struct Sampled {
  double centroid;
  double bisector;
  double som;
  double lom;
};

// The trapezoid rule on 40960 steps of 1/4096, each peak on a step.
Sampled integrate_numerically(double w1, double w2) {
  constexpr int steps = 40960;
  constexpr double h = 10.0 / steps;
  std::vector<double> mui(steps + 1);
  for (int i = 0; i <= steps; ++i) {
    mui[static_cast<std::size_t>(i)] = sampled_mui(w1, w2, i * h);
  }
  std::vector<double> running(steps + 1, 0.0);
  double moment = 0.0;
  double highest = 0.0;
  for (int i = 0; i < steps; ++i) {
    const double a = mui[static_cast<std::size_t>(i)];
    const double b = mui[static_cast<std::size_t>(i) + 1];
    running[static_cast<std::size_t>(i) + 1] =
        running[static_cast<std::size_t>(i)] + h * (a + b) / 2;
    moment += h * (a * i * h + b * (i + 1) * h) / 2;
    highest = std::max(highest, a);
  }
  const double area = running[steps];
  Sampled found{moment / area, 0, -1, -1};
  for (int i = 0; i < steps; ++i) {
    const double before = running[static_cast<std::size_t>(i)];
    const double after = running[static_cast<std::size_t>(i) + 1];
    if (after >= area / 2 && found.bisector == 0) {
      found.bisector = i * h + h * (area / 2 - before) / (after - before);
    }
    if (mui[static_cast<std::size_t>(i)] == highest) {
      found.lom = i * h;
      if (found.som < 0) {
        found.som = i * h;
      }
    }
  }
  return found;
}

// Random speeds and distances, most where a rule fires: each method against
// a fine numeric integration of B sampled from the sets.
TEST(CrispLevel, AgreesWithNumericIntegrationAtRandomPoints) {
  std::mt19937_64 random(20261219);
  std::uniform_real_distribution<double> speeds(10, 38);
  std::uniform_real_distribution<double> distances(250, 950);
  int fired = 0;
  for (int n = 0; n < 3000; ++n) {
    const double speed = speeds(random);
    const double distance = distances(random);
    const double w1 = fuzzy::fuzzy_min(fuzzy::speed_20(speed), fuzzy::distance_700(distance));
    const double w2 = fuzzy::fuzzy_min(fuzzy::speed_28(speed), fuzzy::distance_500(distance));
    const fuzzy::CombinedSet set = fuzzy::combine_rules(speed, distance);
    if (w1 == 0 && w2 == 0) {
      EXPECT_FALSE(fuzzy::crisp_value(set, CrispMethod::centroid)) << speed << ' ' << distance;
      continue;
    }
    ++fired;
    const Sampled sampled = integrate_numerically(w1, w2);
    const auto level = [&](CrispMethod method) { return fuzzy::crisp_value(set, method).value(); };
    SCOPED_TRACE(testing::Message() << "speed " << speed << ", distance " << distance);
    ASSERT_NEAR(level(CrispMethod::centroid), sampled.centroid, 1e-6);
    ASSERT_NEAR(level(CrispMethod::bisector), sampled.bisector, 1e-5);
    ASSERT_EQ(level(CrispMethod::som), sampled.som);
    ASSERT_EQ(level(CrispMethod::lom), sampled.lom);
    ASSERT_EQ(level(CrispMethod::mom), (sampled.som + sampled.lom) / 2);
  }
  EXPECT_GT(fired, 1500);
}

} // namespace
