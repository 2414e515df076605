#include "fuzzy/exact/nearest_double.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using fuzzy::DoubleDouble;
using fuzzy::Rational;
using fuzzy::rational;

constexpr double inf = std::numeric_limits<double>::infinity();

// Rounds an exact value given as hi + extra (a Rational) from an estimate.
double nearest(DoubleDouble estimate, const Rational &exact_value, fuzzy::EstimateBound bound) {
  return fuzzy::nearest_double(estimate, bound, [&](const Rational &midpoint) {
    return fuzzy::compare(exact_value, midpoint);
  });
}

TEST(NearestDouble, AnEstimateFarFromAMidpointDecidesAlone) {
  int checks = 0;
  const double x = 4.25;
  const double result =
      fuzzy::nearest_double(DoubleDouble{x, 0x1p-60}, {0x1p-70}, [&](const Rational &) {
        ++checks;
        return 0;
      });
  EXPECT_EQ(result, x);
  EXPECT_EQ(checks, 0);
}

struct Case {
  const char *what;
  double hi;
  double lo;        // the estimate's low part
  double exact_off; // the exact value is hi + this, exactly
  double expected;
};

// Near a midpoint, the exact value decides, whatever the estimate says;
// on one, ties go to the double whose last bit is 0.
TEST(NearestDouble, TheExactValueDecidesNearAMidpoint) {
  const double up = std::nextafter(4.0, inf);   // 4 + 2^-50, odd
  const double down = std::nextafter(4.0, 0.0); // 4 - 2^-51, odd
  const double odd = std::nextafter(4.5, inf);  // 4.5 + 2^-50
  const Case cases[] = {
      {"just below the midpoint above", 4.5, 0x1p-51, 0x1p-51 - 0x1p-90, 4.5},
      {"just above it", 4.5, 0x1p-51, 0x1p-51 + 0x1p-90, std::nextafter(4.5, inf)},
      {"the estimate above, the value below", 4.5, 0x1p-51, 0x1p-51 - 0x1p-100, 4.5},
      {"a tie toward the even hi", 4.5, 0x1p-51, 0x1p-51, 4.5},
      {"a tie toward the even neighbour", odd, 0x1p-51, 0x1p-51, std::nextafter(odd, inf)},
      {"a tie below, toward the even neighbour", odd, -0x1p-51, -0x1p-51, 4.5},
      {"below a power of two, where the gap halves", 4.0, -0x1p-52, -0x1p-52 - 0x1p-90, down},
      {"a tie below a power of two", 4.0, -0x1p-52, -0x1p-52, 4.0},
      {"above a power of two", 4.0, 0x1p-51, 0x1p-51 + 0x1p-90, up},
  };
  for (const Case &c : cases) {
    const Rational exact_value = rational(c.hi) + rational(c.exact_off);
    EXPECT_EQ(nearest({c.hi, c.lo}, exact_value, {0x1p-70}), c.expected) << c.what;
    EXPECT_EQ(nearest({c.hi, c.lo}, exact_value, fuzzy::always_exactly), c.expected) << c.what;
  }
}

TEST(NearestDouble, AnUndecidedCheckKeepsTheEstimate) {
  const double result = fuzzy::nearest_double(DoubleDouble{4.5, 0x1p-51}, fuzzy::always_exactly,
                                              [](const Rational &) { return fuzzy::undecided; });
  EXPECT_EQ(result, 4.5);
}

} // namespace
