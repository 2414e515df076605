// Rounding a double-double estimate of an exact value to the double nearest
// that value, ties to even: the estimate decides wherever it lies farther
// than its error bound from the midpoint between two doubles, and an exact
// comparison with that midpoint decides the rest.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "fuzzy/exact/double_double.hpp"
#include "fuzzy/exact/rational.hpp"

namespace fuzzy {

// How far the estimate may lie from the exact value; infinity sends every
// value to the exact comparison, which the tests use to check that path.
struct EstimateBound {
  double absolute;
};

inline constexpr EstimateBound always_exactly{std::numeric_limits<double>::infinity()};

// `side(midpoint)` gives the sign of (exact value - midpoint), the midpoint as
// an exact Rational, or `undecided`. The estimate is normalized and finite.
inline constexpr int undecided = 2;

template <typename Side>
double nearest_double(DoubleDouble estimate, EstimateBound bound, Side side) noexcept {
  const double hi = estimate.hi;
  const bool upward = estimate.lo > 0.0;
  const double neighbour = std::nextafter(hi, upward ? std::numeric_limits<double>::infinity()
                                                     : -std::numeric_limits<double>::infinity());
  // Exact: the neighbours of a double in range are a power of two apart.
  const double half_gap = (neighbour - hi) / 2.0;
  const double distance = std::fabs(half_gap) - std::fabs(estimate.lo);
  if (distance > bound.absolute) {
    return hi;
  }
  const int s = side(rational(hi) + rational(half_gap));
  if (s == undecided) {
    return hi; // the estimate's own rounding, within an ulp
  }
  if (s == 0) {
    const auto bits = std::bit_cast<std::uint64_t>(hi);
    return (bits & 1U) == 0 ? hi : neighbour;
  }
  return (s > 0) == upward ? neighbour : hi;
}

} // namespace fuzzy
