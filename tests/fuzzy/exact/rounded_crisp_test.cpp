#include "fuzzy/rounded_crisp.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using fuzzy::always_exactly;
using fuzzy::nearest_bisector;
using fuzzy::nearest_centroid;

struct Known {
  const char *what;
  double w1;
  double w2;
  double centroid;
  double bisector;
};

// Values that follow from B's shape alone.
TEST(RoundedCrisp, ValuesThatFollowFromTheShape) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Known cases[] = {
      {"one rule: its peak", 0.3, 0.0, 4.0, 4.0},
      {"the other rule", 0.0, 0x1p-1074, 5.0, 5.0},
      {"NaN fires nothing", nan, 0.7, 5.0, 5.0},
      {"equal strengths: symmetric about 4.5", 0.375, 0.375, 4.5, 4.5},
      {"equal and tiny", 0x1p-1070, 0x1p-1070, 4.5, 4.5},
      {"one far weaker", 1.0, 0x1p-61, 4.0, 4.0},
      {"the other far weaker", 0x1p-61, 1.0, 5.0, 5.0},
  };
  for (const Known &c : cases) {
    EXPECT_EQ(nearest_centroid(c.w1, c.w2), c.centroid) << c.what;
    EXPECT_EQ(nearest_bisector(c.w1, c.w2), c.bisector) << c.what;
    EXPECT_EQ(nearest_centroid(c.w1, c.w2, always_exactly), c.centroid) << c.what;
    EXPECT_EQ(nearest_bisector(c.w1, c.w2, always_exactly), c.bisector) << c.what;
  }
}

// Scaling both strengths scales B, not its centroid or bisector.
TEST(RoundedCrisp, TheScaleOfBChangesNothing) {
  std::mt19937_64 generator(3);
  std::uniform_real_distribution<double> strength(0.0, 1.0);
  for (int i = 0; i < 1000; ++i) {
    const double w1 = strength(generator);
    const double w2 = strength(generator);
    for (const int power : {-1000, -20, 0}) {
      EXPECT_EQ(nearest_centroid(std::ldexp(w1, power), std::ldexp(w2, power)),
                nearest_centroid(w1, w2));
      EXPECT_EQ(nearest_bisector(std::ldexp(w1, power), std::ldexp(w2, power)),
                nearest_bisector(w1, w2));
    }
  }
}

// The double-double estimate decides nearly every value alone; the exact
// path decides the rest. Made to decide every value, it must agree: for
// strengths of every ratio, including those just within the 2^60 beyond
// which no check is made, and those where the crossing is a peak.
TEST(RoundedCrisp, TheEstimateAndTheExactCheckAgree) {
  std::mt19937_64 generator(11);
  std::uniform_real_distribution<double> strength(0.0, 1.0);
  std::uniform_real_distribution<double> ratio_power(-60.0, 60.0);
  for (int i = 0; i < 3000; ++i) {
    const double w1 = strength(generator);
    double w2 = w1 * std::exp2(ratio_power(generator));
    if (i % 10 == 0) {
      w2 = (i % 20 == 0 ? 2.0 : 0.5) * w1;
    }
    if (i % 10 == 1) {
      w2 = std::nextafter(w1 * (i % 20 == 1 ? 2.0 : 0.5), 0.0);
    }
    EXPECT_EQ(nearest_centroid(w1, w2), nearest_centroid(w1, w2, always_exactly))
        << std::hexfloat << w1 << " " << w2;
    EXPECT_EQ(nearest_bisector(w1, w2), nearest_bisector(w1, w2, always_exactly))
        << std::hexfloat << w1 << " " << w2;
  }
}

// Beyond a ratio of 2^60 the weaker set's pull is below half an ulp of the
// peak: just within it, the values are still the peak, or next to it.
TEST(RoundedCrisp, FarApartStrengthsMeetThePeakContinuously) {
  for (const double ratio : {0x1p-59, 0x1p-50, 0x1p-45}) {
    const double centroid = nearest_centroid(1.0, ratio, always_exactly);
    EXPECT_GE(centroid, 4.0);
    EXPECT_LE(centroid, 4.0 + 8 * ratio) << ratio;
    const double bisector = nearest_bisector(ratio, 1.0, always_exactly);
    EXPECT_LE(bisector, 5.0);
    EXPECT_GE(bisector, 5.0 - 8 * ratio) << ratio;
  }
}

} // namespace
