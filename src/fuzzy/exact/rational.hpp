// Exact rational numbers over BigInteger, for deciding a crisp value's last
// bit where the double-double estimate cannot: every double is one exactly.
#pragma once

#include "fuzzy/exact/big_integer.hpp"

namespace fuzzy {

struct Rational {
  BigInteger numerator;
  BigInteger denominator; // above 0
};

// The double's value exactly; it must be finite.
Rational rational(double value) noexcept;

Rational operator+(const Rational &a, const Rational &b) noexcept;
Rational operator-(const Rational &a, const Rational &b) noexcept;
Rational operator*(const Rational &a, const Rational &b) noexcept;
Rational operator/(const Rational &a, const Rational &b) noexcept; // b not 0
Rational operator-(const Rational &a) noexcept;

int sign(const Rational &x) noexcept;
// -1, 0 or 1 as a is below, at or above b.
int compare(const Rational &a, const Rational &b) noexcept;

// True when some step needed more bits than BigInteger holds, so that the
// value is not to be trusted.
bool overflowed(const Rational &x) noexcept;

} // namespace fuzzy
