#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "fuzzy/exact/double_double.hpp"
#include "fuzzy/exact/rational.hpp"

namespace {

using fuzzy::DoubleDouble;
using fuzzy::Rational;
using fuzzy::rational;

// The exact value of a double-double, as a Rational.
Rational exact(DoubleDouble x) { return rational(x.hi) + rational(x.lo); }

TEST(Rational, ComparesDoublesAsTheirValues) {
  const struct {
    double a;
    double b;
    int expected;
  } cases[] = {
      {0.0, -0.0, 0},
      {1.0, std::nextafter(1.0, 2.0), -1},
      {0x1p-1074, 0.0, 1},
      {-0x1p-1074, 0x1p-1074, -1},
      {0x1.fffffffffffffp1023, 0x1.ffffffffffffep1023, 1},
      {0.1, 0.1, 0},
      {-3.5, -3.25, -1},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(fuzzy::compare(rational(c.a), rational(c.b)), c.expected) << c.a << " " << c.b;
  }
}

TEST(Rational, DoesArithmeticWithoutRounding) {
  // 0.1 + 0.2 is not 0.3 in doubles, nor exactly: each is a dyadic fraction.
  EXPECT_NE(fuzzy::sign(rational(0.1) + rational(0.2) - rational(0.3)), 0);
  EXPECT_EQ(fuzzy::sign(rational(0.1) + rational(0.2) - rational(0.30000000000000004)), -1);
  // (1/3) * 3 is 1, and 1/3 is none of the doubles around it.
  const Rational third = rational(1.0) / rational(3.0);
  EXPECT_EQ(fuzzy::compare(third * rational(3.0), rational(1.0)), 0);
  EXPECT_EQ(fuzzy::compare(third, rational(1.0 / 3.0)), 1);
  EXPECT_EQ(fuzzy::compare(rational(-6.0) / rational(-4.0), rational(1.5)), 0);
  EXPECT_EQ(fuzzy::compare(rational(6.0) / rational(-4.0), rational(-1.5)), 0);
  // Far apart in scale: 2^-1074 survives beside 2^1023.
  const Rational sum = rational(0x1p1023) + rational(0x1p-1074);
  EXPECT_EQ(fuzzy::compare(sum - rational(0x1p1023), rational(0x1p-1074)), 0);
  EXPECT_FALSE(fuzzy::overflowed(sum));
}

TEST(Rational, SaysWhenItRanOutOfBits) {
  Rational x = rational(0x1.fffffffffffffp1000);
  for (int i = 0; i < 4; ++i) {
    x = x * x;
  }
  EXPECT_TRUE(fuzzy::overflowed(x));
}

// Each operation against the exact result of the same operands: within a few
// u^2 of it, relative (u = 2^-53), where the double-double bounds lie.
TEST(DoubleDouble, OperationsAreWithinAFewUnitsOfTheirExactResults) {
  std::mt19937_64 generator(5);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::uniform_int_distribution<int> scale(-30, 30);
  const auto random_dd = [&] {
    const double hi = std::ldexp(value(generator), scale(generator));
    return fuzzy::two_sum(hi, std::ldexp(hi * value(generator), -54)).hi == hi
               ? fuzzy::two_sum(hi, std::ldexp(hi * value(generator), -54))
               : DoubleDouble{hi, 0.0};
  };
  // |result - exact| <= bound * |exact|, decided exactly.
  const auto within = [](DoubleDouble result, const Rational &exact_value, double bound) {
    const Rational error = exact(result) - exact_value;
    const Rational limit = rational(bound) * exact_value;
    const auto magnitude = [](const Rational &x) { return fuzzy::sign(x) < 0 ? -x : x; };
    return fuzzy::compare(magnitude(error), magnitude(limit)) <= 0;
  };
  constexpr double bound = 16 * 0x1p-106;
  for (int i = 0; i < 2000; ++i) {
    const DoubleDouble a = random_dd();
    const DoubleDouble b = random_dd();
    EXPECT_TRUE(within(a + b, exact(a) + exact(b), bound)) << a.hi << " + " << b.hi;
    EXPECT_TRUE(within(a - b, exact(a) - exact(b), bound)) << a.hi << " - " << b.hi;
    EXPECT_TRUE(within(a * b, exact(a) * exact(b), bound)) << a.hi << " * " << b.hi;
    EXPECT_TRUE(within(a / b, exact(a) / exact(b), bound)) << a.hi << " / " << b.hi;
    const DoubleDouble square = a * a;
    const DoubleDouble root = fuzzy::square_root(square);
    EXPECT_TRUE(within(root * root, exact(square), 2 * bound)) << a.hi;
  }
  // Cancellation: the difference of nearly equal values keeps its low part.
  const DoubleDouble one_and_a_bit = fuzzy::two_sum(1.0, 0x1p-80);
  EXPECT_TRUE(within(one_and_a_bit - DoubleDouble{1.0, 0.0}, rational(0x1p-80), 0.0));
}

TEST(DoubleDouble, TwoProductIsExact) {
  const double a = 0x1.fffffffffffffp-1;
  const double b = 0x1.0000000000001p0;
  const DoubleDouble p = fuzzy::two_product(a, b);
  EXPECT_EQ(fuzzy::compare(exact(p), rational(a) * rational(b)), 0);
}

} // namespace
