#include "fuzzy/rounded_crisp.hpp"

#include <array>
#include <cmath>
#include <cstddef>

#include "fuzzy/exact/double_double.hpp"
#include "fuzzy/exact/rational.hpp"

namespace fuzzy {
namespace {

// A number of either kind from a double, exactly.
template <typename Number> Number number(double x) noexcept;
template <> DoubleDouble number<DoubleDouble>(double x) noexcept { return {x, 0.0}; }
template <> Rational number<Rational>(double x) noexcept { return rational(x); }

// B as a polyline over [2, 7], where it is above 0: the knots 2 to 7 and the
// one crossing c of the two scaled sets. B is w1 * brake_4 up to c and
// w2 * brake_5 after it, each linear between knots, so each piece's slope is
// half a strength, up or down.
template <typename Number> struct Polyline {
  std::array<Number, 7> x;
  std::array<Number, 7> mui;
  std::array<Number, 6> slope; // of the piece after each point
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

template <typename Number>
Number slope_of(bool first, double x_right, const Number &w1, const Number &w2) noexcept {
  const Number half = number<Number>(0.5);
  if (first) {
    return x_right <= 4.0 ? half * w1 : -(half * w1);
  }
  return x_right <= 5.0 ? half * w2 : -(half * w2);
}

template <typename Number> Polyline<Number> polyline(double s1, double s2) noexcept {
  const Crossing crossing = crossing_of(s1, s2);
  const Number w1 = number<Number>(s1);
  const Number w2 = number<Number>(s2);
  Polyline<Number> b{};
  b.count = 0;
  for (int k = 2; k <= 7; ++k) {
    const auto knot = static_cast<std::size_t>(k - 2);
    const bool first = k <= crossing.last_first_knot;
    b.x[b.count] = number<Number>(k);
    b.mui[b.count] = first ? w1 * number<Number>(brake_4_at_knots[knot])
                           : w2 * number<Number>(brake_5_at_knots[knot]);
    if (b.count > 0) {
      b.slope[b.count - 1] = slope_of(first, k, w1, w2);
    }
    ++b.count;
    if (k == crossing.last_first_knot && crossing.own_point) {
      const Number c = (number<Number>(crossing.p1) * w1 + number<Number>(crossing.p2) * w2) /
                       (number<Number>(crossing.q1) * w1 + number<Number>(crossing.q2) * w2);
      // w1 * brake_4 at c: on its rising side below 4, else its falling side.
      const Number along = k < 4 ? c - number<Number>(2.0) : number<Number>(6.0) - c;
      b.x[b.count] = c;
      b.mui[b.count] = number<Number>(0.5) * w1 * along;
      b.slope[b.count - 1] = slope_of(true, k + 1, w1, w2);
      ++b.count;
    }
  }
  return b;
}

// Twice B's area, and six times its moment.
template <typename Number> struct Integrals {
  Number twice_area;
  Number six_moment;
};

template <typename Number> Integrals<Number> integrals(const Polyline<Number> &b) noexcept {
  Integrals<Number> sums{number<Number>(0.0), number<Number>(0.0)};
  const Number two = number<Number>(2.0);
  for (std::size_t i = 0; i + 1 < b.count; ++i) {
    const Number length = b.x[i + 1] - b.x[i];
    sums.twice_area = sums.twice_area + length * (b.mui[i] + b.mui[i + 1]);
    sums.six_moment = sums.six_moment + length * (b.mui[i] * (two * b.x[i] + b.x[i + 1]) +
                                                  b.mui[i + 1] * (b.x[i] + two * b.x[i + 1]));
  }
  return sums;
}

// B's area from 2 up to x, where x lies within [2, 7].
Rational area_up_to(const Polyline<Rational> &b, const Rational &x) noexcept {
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

struct Strengths {
  double w1;
  double w2;
  double single_peak; // 4 or 5 where that decides; 0 where not
};

Strengths scaled_strengths(double strength1, double strength2) noexcept {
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

// The exact checks, each in a frame of its own: its numbers take some 20 KiB
// of stack, which the estimates, nearly always enough, need not reserve.
[[gnu::noinline]] int centroid_side(const Strengths &s, const Rational &midpoint) noexcept {
  const Integrals<Rational> exact = integrals(polyline<Rational>(s.w1, s.w2));
  const Rational rest = exact.six_moment - rational(3.0) * midpoint * exact.twice_area;
  return overflowed(rest) ? undecided : sign(rest);
}

[[gnu::noinline]] int bisector_side(const Strengths &s, const Rational &midpoint) noexcept {
  const Polyline<Rational> exact = polyline<Rational>(s.w1, s.w2);
  // The area up to x grows with x, so the bisector lies above the midpoint
  // exactly where the area up to the midpoint falls short of half.
  const Rational rest = integrals(exact).twice_area * rational(0.25) - area_up_to(exact, midpoint);
  return overflowed(rest) ? undecided : sign(rest);
}

} // namespace

double nearest_centroid(double strength1, double strength2, EstimateBound bound) noexcept {
  const Strengths s = scaled_strengths(strength1, strength2);
  if (s.single_peak != 0.0) {
    return s.single_peak;
  }
  const Integrals<DoubleDouble> estimate = integrals(polyline<DoubleDouble>(s.w1, s.w2));
  return nearest_double(estimate.six_moment / (DoubleDouble{3.0, 0.0} * estimate.twice_area), bound,
                        [&](const Rational &midpoint) { return centroid_side(s, midpoint); });
}

double nearest_bisector(double strength1, double strength2, EstimateBound bound) noexcept {
  const Strengths s = scaled_strengths(strength1, strength2);
  if (s.single_peak != 0.0) {
    return s.single_peak;
  }
  const Polyline<DoubleDouble> b = polyline<DoubleDouble>(s.w1, s.w2);
  const DoubleDouble half = integrals(b).twice_area * DoubleDouble{0.25, 0.0};
  DoubleDouble before{0.0, 0.0};
  DoubleDouble estimate = b.x[b.count - 1];
  for (std::size_t i = 0; i + 1 < b.count; ++i) {
    const DoubleDouble area =
        DoubleDouble{0.5, 0.0} * (b.x[i + 1] - b.x[i]) * (b.mui[i] + b.mui[i + 1]);
    if ((before + area - half).hi >= 0.0) {
      // y t + m t^2 / 2 = rest, in the form that loses nothing to cancellation.
      const DoubleDouble rest = half - before;
      const DoubleDouble root =
          square_root(b.mui[i] * b.mui[i] + DoubleDouble{2.0, 0.0} * b.slope[i] * rest);
      estimate = b.x[i] + DoubleDouble{2.0, 0.0} * rest / (b.mui[i] + root);
      break;
    }
    before = before + area;
  }
  return nearest_double(estimate, bound,
                        [&](const Rational &midpoint) { return bisector_side(s, midpoint); });
}

} // namespace fuzzy
