#include "fuzzy/exact/rational.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace fuzzy {
namespace {

bool same(const BigInteger &a, const BigInteger &b) noexcept {
  if (a.size != b.size || a.negative != b.negative) {
    return false;
  }
  for (std::size_t i = 0; i < a.size; ++i) {
    if (a.limbs[i] != b.limbs[i]) {
      return false;
    }
  }
  return true;
}

// The same value with no power of two common to both parts: most
// denominators here are powers of two, and this keeps the numbers small.
Rational reduced(Rational x) noexcept {
  if (x.numerator.size == 0) {
    return {x.numerator, big_integer(1)};
  }
  const std::size_t common =
      std::min(trailing_zero_bits(x.numerator), trailing_zero_bits(x.denominator));
  if (common == 0) {
    return x;
  }
  return {shifted_right(x.numerator, common), shifted_right(x.denominator, common)};
}

} // namespace

Rational rational(double value) noexcept {
  int exponent = 0;
  // value = mantissa * 2^(exponent - 53), the mantissa an integer below 2^53.
  const double fraction = std::frexp(std::fabs(value), &exponent);
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  const int power = exponent - 53;
  const BigInteger whole = big_integer(mantissa, value < 0.0);
  if (power >= 0) {
    return {shifted_left(whole, static_cast<std::size_t>(power)), big_integer(1)};
  }
  return reduced({whole, shifted_left(big_integer(1), static_cast<std::size_t>(-power))});
}

Rational operator+(const Rational &a, const Rational &b) noexcept {
  // Most sums here are of terms over one denominator: keeping it keeps the
  // numbers small.
  if (same(a.denominator, b.denominator)) {
    return reduced({a.numerator + b.numerator, a.denominator});
  }
  return reduced(
      {a.numerator * b.denominator + b.numerator * a.denominator, a.denominator * b.denominator});
}

Rational operator-(const Rational &a) noexcept { return {-a.numerator, a.denominator}; }

Rational operator-(const Rational &a, const Rational &b) noexcept { return a + -b; }

Rational operator*(const Rational &a, const Rational &b) noexcept {
  return reduced({a.numerator * b.numerator, a.denominator * b.denominator});
}

Rational operator/(const Rational &a, const Rational &b) noexcept {
  Rational quotient{a.numerator * b.denominator, a.denominator * b.numerator};
  if (quotient.denominator.negative) {
    quotient.numerator = -quotient.numerator;
    quotient.denominator = -quotient.denominator;
  }
  return reduced(quotient);
}

int sign(const Rational &x) noexcept { return sign(x.numerator); }

int compare(const Rational &a, const Rational &b) noexcept { return sign(a - b); }

bool overflowed(const Rational &x) noexcept {
  return x.numerator.overflow || x.denominator.overflow;
}

} // namespace fuzzy
