// Reading one typed value: is a whitespace-separated token a number, which
// double it is, and how to quote it safely in a message.
#pragma once

#include <cstddef>
#include <iosfwd>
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

// Bytes of a token shown in a message before it is cut short.
inline constexpr std::size_t quoted_token_length = 40;

// Writes the token between double quotes, with control bytes, non-ASCII bytes,
// quotes and backslashes escaped so that no typed byte reaches the terminal as
// itself, and cut short after quoted_token_length bytes ("..." after the quote).
void write_quoted_token(std::ostream &out, std::string_view token);

} // namespace console
