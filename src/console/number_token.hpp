// Reading one typed value: is a whitespace-separated token a number, and which
// double it is.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace console {

// Longer tokens are not read as numbers; nobody types a value this long.
inline constexpr std::size_t max_number_length = 1024;

// Optional sign, digits with an optional point and fraction (at least one digit
// in all), optional exponent with at least one digit. No inf, nan or hex.
bool is_decimal_number(std::string_view token) noexcept;

// The double the token denotes, correctly rounded; nullopt when the token is
// not a decimal number or is too large for a double. A number too small for a
// double reads as 0 or the nearest subnormal.
std::optional<double> parse_number(std::string_view token) noexcept;

} // namespace console
