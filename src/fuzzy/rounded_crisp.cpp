#include "fuzzy/rounded_crisp.hpp"

#include <array>
#include <cmath>
#include <cstddef>

#include "fuzzy/exact/double_double.hpp"
#include "fuzzy/exact/rational.hpp"

namespace fuzzy {
namespace {

// B as a polyline over [2, 7], where it is above 0: the knots 2 to 7 and the
// one crossing c of the two scaled sets. B is w1 * brake_4 up to c and
// w2 * brake_5 after it, each linear between knots, so each piece's slope is
// half a strength, up or down.
struct Polyline {
  std::array<Rational, 7> x;
  std::array<Rational, 7> mui;
  std::array<Rational, 6> slope; // of the piece after each point
  std::size_t count;
};

// brake_4 and brake_5 at the knots 2 to 7.
constexpr std::array<double, 6> brake_4_at_knots{0.0, 0.5, 1.0, 0.5, 0.0, 0.0};
constexpr std::array<double, 6> brake_5_at_knots{0.0, 0.0, 0.5, 1.0, 0.5, 0.0};

// Where the crossing lies: after which knot B is w2 * brake_5, and whether
// the crossing is a point of its own (not a knot itself).
struct Crossing {
  int last_first_knot; // the last knot where B is w1 * brake_4
  bool own_point;
  // c = (p1 w1 + p2 w2) / (q1 w1 + q2 w2)
  double p1, p2, q1, q2;
};

Crossing crossing_of(double w1, double w2) noexcept {
  if (w2 > 2.0 * w1) { // on brake_4's rising side and brake_5's
    return {3, true, -2.0, 3.0, -1.0, 1.0};
  }
  if (w1 > 2.0 * w2) { // on both falling sides
    return {5, true, 6.0, -7.0, 1.0, -1.0};
  }
  // Between the peaks; on a peak itself where one strength is twice the other.
  const bool on_4 = w2 == 2.0 * w1;
  const bool on_5 = w1 == 2.0 * w2;
  return {on_5 ? 5 : 4, !on_4 && !on_5, 6.0, 3.0, 1.0, 1.0};
}

Rational slope_of(bool first, double x_right, const Rational &w1, const Rational &w2) noexcept {
  const Rational half = rational(0.5);
  if (first) {
    return x_right <= 4.0 ? half * w1 : -(half * w1);
  }
  return x_right <= 5.0 ? half * w2 : -(half * w2);
}

Polyline polyline(double s1, double s2) noexcept {
  const Crossing crossing = crossing_of(s1, s2);
  const Rational w1 = rational(s1);
  const Rational w2 = rational(s2);
  Polyline b{};
  b.count = 0;
  for (int k = 2; k <= 7; ++k) {
    const auto knot = static_cast<std::size_t>(k - 2);
    const bool first = k <= crossing.last_first_knot;
    b.x[b.count] = rational(k);
    b.mui[b.count] =
        first ? w1 * rational(brake_4_at_knots[knot]) : w2 * rational(brake_5_at_knots[knot]);
    if (b.count > 0) {
      b.slope[b.count - 1] = slope_of(first, k, w1, w2);
    }
    ++b.count;
    if (k == crossing.last_first_knot && crossing.own_point) {
      const Rational c = (rational(crossing.p1) * w1 + rational(crossing.p2) * w2) /
                         (rational(crossing.q1) * w1 + rational(crossing.q2) * w2);
      // w1 * brake_4 at c: on its rising side below 4, else its falling side.
      const Rational along = k < 4 ? c - rational(2.0) : rational(6.0) - c;
      b.x[b.count] = c;
      b.mui[b.count] = rational(0.5) * w1 * along;
      b.slope[b.count - 1] = slope_of(true, k + 1, w1, w2);
      ++b.count;
    }
  }
  return b;
}

// Twice B's area, and six times its moment.
struct Integrals {
  Rational twice_area;
  Rational six_moment;
};

Integrals integrals(const Polyline &b) noexcept {
  Integrals sums{rational(0.0), rational(0.0)};
  const Rational two = rational(2.0);
  for (std::size_t i = 0; i + 1 < b.count; ++i) {
    const Rational length = b.x[i + 1] - b.x[i];
    sums.twice_area = sums.twice_area + length * (b.mui[i] + b.mui[i + 1]);
    sums.six_moment = sums.six_moment + length * (b.mui[i] * (two * b.x[i] + b.x[i + 1]) +
                                                  b.mui[i + 1] * (b.x[i] + two * b.x[i + 1]));
  }
  return sums;
}

// B's area from 2 up to x, where x lies within [2, 7].
Rational area_up_to(const Polyline &b, const Rational &x) noexcept {
  Rational area = rational(0.0);
  const Rational half = rational(0.5);
  for (std::size_t i = 0; i + 1 < b.count; ++i) {
    if (compare(b.x[i + 1], x) <= 0) {
      area = area + half * (b.x[i + 1] - b.x[i]) * (b.mui[i] + b.mui[i + 1]);
    } else {
      const Rational t = x - b.x[i];
      return area + half * t * (rational(2.0) * b.mui[i] + b.slope[i] * t);
    }
  }
  return area;
}

// Where a single rule fires, B is one triangle: its centroid and its
// bisector are its peak. Where one strength is below 2^-60 of the other, the
// weaker set moves them by less than 3 * 2^-60 (the moment it adds is at most
// 6 w of an area of at least 2 W), which rounds back to that peak.
constexpr double negligible_ratio = 0x1p-60;

struct ScaledStrengths {
  double w1;
  double w2;
  double single_peak; // 4 or 5 where that decides; 0 where not
};

ScaledStrengths scaled_strengths(double strength1, double strength2) noexcept {
  const double w1 = strength1 > 0.0 ? strength1 : 0.0;
  const double w2 = strength2 > 0.0 ? strength2 : 0.0;
  if (w2 <= w1 * negligible_ratio) {
    return {w1, w2, 4.0};
  }
  if (w1 <= w2 * negligible_ratio) {
    return {w1, w2, 5.0};
  }
  // The values do not change with B's scale; around 1, the products neither
  // overflow nor underflow.
  int exponent = 0;
  static_cast<void>(std::frexp(w1 > w2 ? w1 : w2, &exponent));
  return {std::ldexp(w1, -exponent), std::ldexp(w2, -exponent), 0.0};
}

// The estimates, in closed form: B's area and moment are polynomials in the
// crossing's distances from the knots, each a ratio of the strengths, and
// every step below keeps its relative error within a few u^2 (u = 2^-53):
// the differences of strengths are exact, and nothing else cancels.
DoubleDouble exactly(double x) noexcept { return {x, 0.0}; }

DoubleDouble estimated_centroid(double w1, double w2) noexcept {
  const Crossing crossing = crossing_of(w1, w2);
  if (crossing.last_first_knot == 3) {
    // The crossing 1 + r after 2, r = w1 / (w2 - w1) within (0, 1):
    // (120 + 8 r + r^2) / (24 + 3 r).
    const DoubleDouble r = exactly(w1) / two_sum(w2, -w1);
    return (exactly(120.0) + r * (exactly(8.0) + r)) / (exactly(24.0) + r * 3.0);
  }
  if (crossing.last_first_knot == 5 && crossing.own_point) {
    // 6 - r, r = w2 / (w1 - w2) within (0, 1): (96 + 19 r - r^2) / (24 + 3 r).
    const DoubleDouble r = exactly(w2) / two_sum(w1, -w2);
    return (exactly(96.0) + r * (exactly(19.0) - r)) / (exactly(24.0) + r * 3.0);
  }
  // Between the peaks, 6 - 3 q with q = w2 / (w1 + w2) and t = q (1 - q):
  // (32 + 8 q + 9 t (q - 5)) / (8 - 9 t).
  const DoubleDouble q = exactly(w2) / two_sum(w1, w2);
  const DoubleDouble t = q * (exactly(1.0) - q);
  const DoubleDouble nine_t = exactly(9.0) * t;
  return (exactly(32.0) + exactly(8.0) * q + nine_t * (q - exactly(5.0))) / (exactly(8.0) - nine_t);
}

// The areas of w1 * brake_4 up to the crossing and of w2 * brake_5 after it.
struct SplitArea {
  DoubleDouble first;
  DoubleDouble second;
};

SplitArea split_area(double w1, double w2) noexcept {
  const Crossing crossing = crossing_of(w1, w2);
  const DoubleDouble two = exactly(2.0);
  if (crossing.last_first_knot == 3) {
    // c - 2 = w2 / (w2 - w1) and c - 3 = w1 / (w2 - w1), both rising sides.
    const DoubleDouble d = two_sum(w2, -w1);
    const DoubleDouble x4 = exactly(w2) / d;
    const DoubleDouble x5 = exactly(w1) / d;
    return {x4 * x4 * (0.25 * w1), (two - x5 * x5 * 0.25) * w2};
  }
  if (crossing.last_first_knot == 5 && crossing.own_point) {
    // 6 - c = w2 / (w1 - w2) and 7 - c = w1 / (w1 - w2), both falling sides.
    const DoubleDouble d = two_sum(w1, -w2);
    const DoubleDouble y4 = exactly(w2) / d;
    const DoubleDouble y5 = exactly(w1) / d;
    return {(two - y4 * y4 * 0.25) * w1, y5 * y5 * (0.25 * w2)};
  }
  // 6 - c = 3 w2 / (w1 + w2) and c - 3 = 3 w1 / (w1 + w2).
  const DoubleDouble three_over_sum = exactly(3.0) / two_sum(w1, w2);
  const DoubleDouble y4 = three_over_sum * w2;
  const DoubleDouble x5 = three_over_sum * w1;
  return {(two - y4 * y4 * 0.25) * w1, (two - x5 * x5 * 0.25) * w2};
}

DoubleDouble estimated_bisector(double w1, double w2) noexcept {
  const SplitArea area = split_area(w1, w2);
  const DoubleDouble half = (area.first + area.second) * 0.5;
  const DoubleDouble two = exactly(2.0);
  if ((half - area.first).hi <= 0.0) {
    // Within w1 * brake_4, whose area up to x is w1 (x - 2)^2 / 4 up to its
    // peak and w1 (2 - (6 - x)^2 / 4) after it.
    const DoubleDouble h = half / exactly(w1);
    return h.hi <= 1.0 ? two + square_root(h) * 2.0 : exactly(6.0) - square_root(two - h) * 2.0;
  }
  // Within w2 * brake_5, by its area from x to its right foot.
  const DoubleDouble h = half / exactly(w2);
  return h.hi <= 1.0 ? exactly(7.0) - square_root(h) * 2.0
                     : exactly(3.0) + square_root(two - h) * 2.0;
}

// The exact checks, each in a frame of its own: its numbers take some 20 KiB
// of stack, which the estimates, nearly always enough, need not reserve.
[[gnu::noinline]] int centroid_side(const ScaledStrengths &s, const Rational &midpoint) noexcept {
  const Integrals exact = integrals(polyline(s.w1, s.w2));
  const Rational rest = exact.six_moment - rational(3.0) * midpoint * exact.twice_area;
  return overflowed(rest) ? undecided : sign(rest);
}

[[gnu::noinline]] int bisector_side(const ScaledStrengths &s, const Rational &midpoint) noexcept {
  const Polyline exact = polyline(s.w1, s.w2);
  // The area up to x grows with x, so the bisector lies above the midpoint
  // exactly where the area up to the midpoint falls short of half.
  const Rational rest = integrals(exact).twice_area * rational(0.25) - area_up_to(exact, midpoint);
  return overflowed(rest) ? undecided : sign(rest);
}

template <typename Estimate, typename Side>
double nearest_value(double strength1, double strength2, EstimateBound bound, Estimate estimate,
                     Side side) noexcept {
  const ScaledStrengths s = scaled_strengths(strength1, strength2);
  if (s.single_peak != 0.0) {
    return s.single_peak;
  }
  return nearest_double(estimate(s.w1, s.w2), bound,
                        [&](const Rational &midpoint) { return side(s, midpoint); });
}

} // namespace

double nearest_centroid(double strength1, double strength2, EstimateBound bound) noexcept {
  return nearest_value(strength1, strength2, bound, estimated_centroid, centroid_side);
}

double nearest_bisector(double strength1, double strength2, EstimateBound bound) noexcept {
  return nearest_value(strength1, strength2, bound, estimated_bisector, bisector_side);
}

} // namespace fuzzy
