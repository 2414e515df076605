// Double-double numbers: a value held as the unevaluated sum of two doubles,
// about 106 bits, for the crisp values' fast path. Every operation is the
// textbook error-free transformation, with no fused multiply-add, so that the
// same bits come out wherever the model is built without contraction.
#pragma once

#include <cmath>

namespace fuzzy {

struct DoubleDouble {
  double hi; // the value rounded to a double
  double lo; // what hi leaves out; |lo| is at most half an ulp of hi
};

constexpr DoubleDouble two_sum(double a, double b) noexcept {
  const double s = a + b;
  const double v = s - a;
  return {s, (a - (s - v)) + (b - v)};
}

// When |a| >= |b|, or a is 0.
constexpr DoubleDouble fast_two_sum(double a, double b) noexcept {
  const double s = a + b;
  return {s, b - (s - a)};
}

// Dekker's product: exact while neither factor's halves overflow or underflow,
// which the callers ensure by scaling their inputs to around 1.
constexpr DoubleDouble two_product(double a, double b) noexcept {
  constexpr double splitter = 134217729.0; // 2^27 + 1
  const double p = a * b;
  const double ta = splitter * a;
  const double a_hi = ta - (ta - a);
  const double a_lo = a - a_hi;
  const double tb = splitter * b;
  const double b_hi = tb - (tb - b);
  const double b_lo = b - b_hi;
  return {p, ((a_hi * b_hi - p) + a_hi * b_lo + a_lo * b_hi) + a_lo * b_lo};
}

constexpr DoubleDouble operator+(DoubleDouble a, DoubleDouble b) noexcept {
  // The accurate sum: its error is within 3 u^2 of the result, even where
  // the two cancel.
  DoubleDouble s = two_sum(a.hi, b.hi);
  const DoubleDouble t = two_sum(a.lo, b.lo);
  s = fast_two_sum(s.hi, s.lo + t.hi);
  return fast_two_sum(s.hi, s.lo + t.lo);
}

constexpr DoubleDouble operator-(DoubleDouble a) noexcept { return {-a.hi, -a.lo}; }

constexpr DoubleDouble operator-(DoubleDouble a, DoubleDouble b) noexcept { return a + -b; }

constexpr DoubleDouble operator*(DoubleDouble a, DoubleDouble b) noexcept {
  const DoubleDouble p = two_product(a.hi, b.hi);
  return fast_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

// By a double: exact products of a's parts, cheaper than a double-double's.
constexpr DoubleDouble operator*(DoubleDouble a, double b) noexcept {
  const DoubleDouble p = two_product(a.hi, b);
  return fast_two_sum(p.hi, p.lo + a.lo * b);
}

// Two steps of long division: within a few u^2 of the quotient.
constexpr DoubleDouble operator/(DoubleDouble a, DoubleDouble b) noexcept {
  const double q1 = a.hi / b.hi;
  const DoubleDouble r = a - b * q1;
  return fast_two_sum(q1, r.hi / b.hi);
}

// One Newton step from the double's root; a must not be negative.
inline DoubleDouble square_root(DoubleDouble a) noexcept {
  if (!(a.hi > 0.0)) {
    return {0.0, 0.0};
  }
  const double x = std::sqrt(a.hi);
  const DoubleDouble rest = a - two_product(x, x);
  return fast_two_sum(x, rest.hi / (2.0 * x));
}

} // namespace fuzzy
