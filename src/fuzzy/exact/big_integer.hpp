// Signed integers of a fixed, large capacity, for the exact checks of the
// crisp values: only what those need (sums, differences, products and
// comparisons), on the stack, allocating nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace fuzzy {

struct BigInteger {
  // 2560 bits: the exact checks of the crisp values need at most 1500, for
  // strengths within 2^60 of each other (beyond that no check is needed).
  static constexpr std::size_t capacity = 80;
  std::array<std::uint32_t, capacity> limbs{}; // least significant first
  std::size_t size = 0;                        // limbs in use; 0 for zero
  bool negative = false;
  bool overflow = false; // some result needed more than the capacity
};

BigInteger big_integer(std::uint64_t magnitude, bool negative = false) noexcept;

// x * 2^bits, and x / 2^bits rounded toward zero.
BigInteger shifted_left(const BigInteger &x, std::size_t bits) noexcept;
BigInteger shifted_right(const BigInteger &x, std::size_t bits) noexcept;
// The number of zero bits below the lowest one; 0 for zero.
std::size_t trailing_zero_bits(const BigInteger &x) noexcept;

BigInteger operator+(const BigInteger &a, const BigInteger &b) noexcept;
BigInteger operator-(const BigInteger &a, const BigInteger &b) noexcept;
BigInteger operator*(const BigInteger &a, const BigInteger &b) noexcept;
BigInteger operator-(const BigInteger &a) noexcept;

// -1, 0 or 1.
int sign(const BigInteger &x) noexcept;
// The number of bits of |x|.
std::size_t bit_length(const BigInteger &x) noexcept;

} // namespace fuzzy
