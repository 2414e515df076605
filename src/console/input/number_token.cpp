#include "console/input/number_token.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace console {
namespace {

constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// Index of the first non-digit at or after `at`.
constexpr std::size_t skip_digits(std::string_view s, std::size_t at) noexcept {
  while (at < s.size() && is_digit(s[at])) {
    ++at;
  }
  return at;
}

constexpr bool has_sign(std::string_view token) noexcept {
  return !token.empty() && (token[0] == '+' || token[0] == '-');
}

#if defined(__cpp_lib_to_chars)
// The exponent as written, held within +-10^6: far beyond any double, and the
// token's digits (at most 1024) cannot pull it back.
constexpr long written_exponent(std::string_view token) noexcept {
  const std::size_t e = token.find_first_of("eE");
  if (e == std::string_view::npos) {
    return 0;
  }
  std::size_t at = e + 1;
  const bool negative = at < token.size() && token[at] == '-';
  if (at < token.size() && (token[at] == '+' || token[at] == '-')) {
    ++at;
  }
  long exponent = 0;
  for (; at < token.size(); ++at) {
    exponent = std::min(exponent * 10 + (token[at] - '0'), 1'000'000L);
  }
  return negative ? -exponent : exponent;
}

// True when a decimal number with a nonzero digit is at least 1 in magnitude:
// its first nonzero digit stands at or left of the units place.
constexpr bool at_least_one(std::string_view number) noexcept {
  const std::string_view mantissa = number.substr(0, number.find_first_of("eE"));
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t first = mantissa.find_first_of("123456789");
  // Places left of the units digit: the units digit is 0, tenths -1, tens 1.
  const long place =
      first < point ? static_cast<long>(point - first) - 1 : -static_cast<long>(first - point);
  return place + written_exponent(number) >= 0;
}
#else
// For standard libraries without from_chars for doubles: strtod on a
// terminated copy. The grammar check keeps it away from hex, inf and nan, and
// the program runs in the C locale, so '.' is the point.
double read_double(std::string_view digits) noexcept {
  std::array<char, max_number_length + 1> terminated{};
  digits.copy(terminated.data(), std::min(digits.size(), max_number_length));
  return std::strtod(terminated.data(), nullptr);
}
#endif

} // namespace

bool is_decimal_number(std::string_view token) noexcept {
  std::size_t at = has_sign(token) ? 1 : 0;
  const std::size_t integer_end = skip_digits(token, at);
  std::size_t digits = integer_end - at;
  at = integer_end;
  if (at < token.size() && token[at] == '.') {
    const std::size_t fraction_end = skip_digits(token, at + 1);
    digits += fraction_end - (at + 1);
    at = fraction_end;
  }
  if (digits == 0) {
    return false;
  }
  if (at < token.size() && (token[at] == 'e' || token[at] == 'E')) {
    ++at;
    if (at < token.size() && (token[at] == '+' || token[at] == '-')) {
      ++at;
    }
    const std::size_t exponent_end = skip_digits(token, at);
    if (exponent_end == at) {
      return false;
    }
    at = exponent_end;
  }
  return at == token.size();
}

ParsedNumber parse_number(std::string_view token) noexcept {
  if (token.size() > max_number_length) {
    return {Reading::too_long, 0.0};
  }
#if defined(__cpp_lib_to_chars)
  // from_chars reads this grammar but for inf, infinity and nan, none of which
  // starts with a digit or a point: that test and a read that takes every
  // byte check the grammar on the way, with no pass of its own.
  const std::size_t sign = has_sign(token) ? 1 : 0;
  if (token.size() == sign || !(is_digit(token[sign]) || token[sign] == '.')) {
    return {Reading::not_a_number, 0.0};
  }
  // from_chars takes no '+'; the '-' it reads itself.
  const std::string_view number = token.substr(token[0] == '+' ? 1 : 0);
  // Reads exactly the token's bytes, correctly rounded.
  double value = 0.0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (end != number.data() + number.size()) {
    return {Reading::not_a_number, 0.0};
  }
  // A decimal number, every byte of it: only its size may be out of range.
  if (error == std::errc::result_out_of_range) {
    // Too large for a double is refused; too small rounds to zero.
    if (at_least_one(number)) {
      return {Reading::out_of_range, 0.0};
    }
    return {Reading::number, number[0] == '-' ? -0.0 : 0.0};
  }
  if (error != std::errc{}) {
    return {Reading::not_a_number, 0.0};
  }
  return {Reading::number, value};
#else
  if (!is_decimal_number(token)) {
    return {Reading::not_a_number, 0.0};
  }
  const std::string_view number = token.substr(token[0] == '+' ? 1 : 0);
  const double value = read_double(number);
  if (value == HUGE_VAL || value == -HUGE_VAL) {
    return {Reading::out_of_range, 0.0};
  }
  return {Reading::number, value};
#endif
}

} // namespace console
