/*
 * Works on integers as a sign and a magnitude of 32-bit limbs, least significant first. Sums and
 * differences both go through signed_sum, which compares magnitudes where the signs differ, so the
 * limb loops never handle signs. Computed results end in trim, which gives each value one form,
 * and the comparison, sign and bit_length rely on that form. Overflow stops nothing: the flag
 * passes from operands to results, so a chain of steps can be checked once at its end.
 */
#include "fuzzy/exact/big_integer.hpp"

#include <algorithm>
#include <bit>

namespace fuzzy {
namespace {

// Keeps the top limb in use nonzero and zero without a sign: -5 + 5 reaches here marked negative,
// and leaves with size 0 and the mark cleared.
void trim(BigInteger &x) noexcept {
  while (x.size > 0 && x.limbs[x.size - 1] == 0) {
    --x.size;
  }
  if (x.size == 0) {
    x.negative = false;
  }
}

// Trimmed operands of different sizes need no look at their limbs, as the longer is the larger.
int compare_magnitudes(const BigInteger &a, const BigInteger &b) noexcept {
  if (a.size != b.size) {
    return a.size < b.size ? -1 : 1;
  }
  for (std::size_t i = a.size; i-- > 0;) {
    if (a.limbs[i] != b.limbs[i]) {
      return a.limbs[i] < b.limbs[i] ? -1 : 1;
    }
  }
  return 0;
}

// |a| + |b|, with the given sign.
BigInteger add_magnitudes(const BigInteger &a, const BigInteger &b, bool negative) noexcept {
  BigInteger sum;
  sum.overflow = a.overflow || b.overflow;
  const std::size_t longest = std::max(a.size, b.size);
  std::uint64_t carry = 0;
  std::size_t i = 0;
  for (; i < longest; ++i) {
    const std::uint64_t x = (i < a.size ? a.limbs[i] : 0U);
    const std::uint64_t y = (i < b.size ? b.limbs[i] : 0U);
    // At most 2 * (2^32 - 1) + 1, so 64 bits hold it.
    carry += x + y;
    sum.limbs[i] = static_cast<std::uint32_t>(carry);
    carry >>= 32U;
  }
  if (carry != 0) {
    // A carry out of the last limb has no place: the low bits stay and the sum is marked.
    if (i == BigInteger::capacity) {
      sum.overflow = true;
    } else {
      sum.limbs[i++] = static_cast<std::uint32_t>(carry);
    }
  }
  sum.size = i;
  sum.negative = negative;
  trim(sum);
  return sum;
}

// |a| - |b| where |a| >= |b|, with the given sign.
BigInteger subtract_magnitudes(const BigInteger &a, const BigInteger &b, bool negative) noexcept {
  BigInteger difference;
  difference.overflow = a.overflow || b.overflow;
  std::int64_t borrow = 0;
  for (std::size_t i = 0; i < a.size; ++i) {
    // A negative d borrows 2^32 from the next limb. For 2^32 - 1 the lowest limb gives -1, stored
    // as 2^32 - 1, and the next gives 1 - 1 = 0, which trim drops. As |a| >= |b|, no borrow
    // remains at the end.
    std::int64_t d = static_cast<std::int64_t>(a.limbs[i]) - borrow -
                     static_cast<std::int64_t>(i < b.size ? b.limbs[i] : 0U);
    borrow = d < 0 ? 1 : 0;
    d += borrow * (std::int64_t{1} << 32);
    difference.limbs[i] = static_cast<std::uint32_t>(d);
  }
  difference.size = a.size;
  difference.negative = negative;
  trim(difference);
  return difference;
}

// a + b, where b's sign is taken as `b_negative`.
BigInteger signed_sum(const BigInteger &a, const BigInteger &b, bool b_negative) noexcept {
  if (a.negative == b_negative) {
    return add_magnitudes(a, b, a.negative);
  }
  if (compare_magnitudes(a, b) >= 0) {
    return subtract_magnitudes(a, b, a.negative);
  }
  return subtract_magnitudes(b, a, b_negative);
}

} // namespace

BigInteger big_integer(std::uint64_t magnitude, bool negative) noexcept {
  BigInteger x;
  x.limbs[0] = static_cast<std::uint32_t>(magnitude);
  x.limbs[1] = static_cast<std::uint32_t>(magnitude >> 32U);
  x.size = 2;
  x.negative = negative;
  trim(x);
  return x;
}

BigInteger shifted_left(const BigInteger &x, std::size_t bits) noexcept {
  BigInteger shifted;
  shifted.overflow = x.overflow;
  if (x.size == 0) {
    return shifted;
  }
  const std::size_t whole = bits / 32;
  const auto part = static_cast<unsigned>(bits % 32);
  // One limb more than the whole-limb shift is set aside for bits pushed out of the top limb.
  if (x.size + whole + 1 > BigInteger::capacity) {
    shifted.overflow = true;
    return shifted;
  }
  std::uint32_t carried = 0;
  for (std::size_t i = 0; i < x.size; ++i) {
    // A shift by 40 has whole 1 and part 8: each limb moves up one place, and its top 8 bits go
    // into the low bits of the limb above, which the shift left zero.
    const std::uint64_t wide = static_cast<std::uint64_t>(x.limbs[i]) << part;
    shifted.limbs[i + whole] = static_cast<std::uint32_t>(wide) | carried;
    carried = static_cast<std::uint32_t>(wide >> 32U);
  }
  shifted.limbs[x.size + whole] = carried;
  shifted.size = x.size + whole + 1;
  shifted.negative = x.negative;
  trim(shifted);
  return shifted;
}

BigInteger shifted_right(const BigInteger &x, std::size_t bits) noexcept {
  BigInteger shifted;
  shifted.overflow = x.overflow;
  const std::size_t whole = bits / 32;
  const auto part = static_cast<unsigned>(bits % 32);
  if (whole >= x.size) {
    return shifted;
  }
  for (std::size_t i = whole; i < x.size; ++i) {
    // Joins each limb with the one above it, whose low bits move down into the gap.
    const std::uint64_t wide =
        x.limbs[i] | (i + 1 < x.size ? static_cast<std::uint64_t>(x.limbs[i + 1]) << 32U : 0U);
    shifted.limbs[i - whole] = static_cast<std::uint32_t>(wide >> part);
  }
  shifted.size = x.size - whole;
  shifted.negative = x.negative;
  trim(shifted);
  return shifted;
}

std::size_t trailing_zero_bits(const BigInteger &x) noexcept {
  for (std::size_t i = 0; i < x.size; ++i) {
    if (x.limbs[i] != 0) {
      return 32 * i + static_cast<std::size_t>(std::countr_zero(x.limbs[i]));
    }
  }
  return 0;
}

BigInteger operator+(const BigInteger &a, const BigInteger &b) noexcept {
  return signed_sum(a, b, b.negative);
}

BigInteger operator-(const BigInteger &a, const BigInteger &b) noexcept {
  // Flips b's sign without copying its limbs; a zero b must stay non-negative.
  return signed_sum(a, b, b.size != 0 && !b.negative);
}

BigInteger operator-(const BigInteger &a) noexcept {
  BigInteger negated = a;
  negated.negative = a.size != 0 && !a.negative;
  return negated;
}

BigInteger operator*(const BigInteger &a, const BigInteger &b) noexcept {
  BigInteger product;
  product.overflow = a.overflow || b.overflow;
  if (a.size == 0 || b.size == 0) {
    return product;
  }
  // A product needs at most as many limbs as both factors together, so this check keeps every
  // write below in bounds.
  if (a.size + b.size > BigInteger::capacity) {
    product.overflow = true;
    return product;
  }
  product.limbs.fill(0);
  for (std::size_t i = 0; i < a.size; ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < b.size; ++j) {
      // Cannot wrap: (2^32 - 1)^2 + 2 * (2^32 - 1) is exactly 2^64 - 1.
      carry += static_cast<std::uint64_t>(a.limbs[i]) * b.limbs[j] + product.limbs[i + j];
      product.limbs[i + j] = static_cast<std::uint32_t>(carry);
      carry >>= 32U;
    }
    // No earlier row reached this limb, so it is set, not added to.
    product.limbs[i + b.size] = static_cast<std::uint32_t>(carry);
  }
  product.size = a.size + b.size;
  product.negative = a.negative != b.negative;
  trim(product);
  return product;
}

int sign(const BigInteger &x) noexcept {
  if (x.size == 0) {
    return 0;
  }
  return x.negative ? -1 : 1;
}

std::size_t bit_length(const BigInteger &x) noexcept {
  if (x.size == 0) {
    return 0;
  }
  // Limbs {0, 8} give 32 + 4 = 36 bits; the top limb must not be zero.
  return 32 * (x.size - 1) + static_cast<std::size_t>(std::bit_width(x.limbs[x.size - 1]));
}

} // namespace fuzzy
