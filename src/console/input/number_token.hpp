// Reading one typed value: is a whitespace-separated token a number, and which
// double it is.
#pragma once

#include <cstddef>
#include <string_view>

namespace console {

// Longer tokens are not read as numbers; nobody types a value this long.
inline constexpr std::size_t max_number_length = 1024;

// Optional sign, digits with an optional point and fraction (at least one digit
// in all), optional exponent with at least one digit. No inf, nan or hex.
bool is_decimal_number(std::string_view token) noexcept;

// What a token turned out to be, and so what a message says of it.
enum class Reading {
  number,
  not_a_number, // outside the grammar above
  out_of_range, // a decimal number too large in magnitude for a double
  too_long,     // longer than max_number_length
};

struct ParsedNumber {
  Reading reading;
  double value; // the number, correctly rounded; 0 unless reading is number
};

// Reads the token as a double. A number too small for a double reads as 0 (of
// its sign) or the nearest subnormal.
ParsedNumber parse_number(std::string_view token) noexcept;

} // namespace console
