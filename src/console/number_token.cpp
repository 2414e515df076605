#include "console/number_token.hpp"

#include <array>
#include <cmath>
#include <cstdlib>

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

} // namespace

bool is_decimal_number(std::string_view token) noexcept {
  std::size_t at = 0;
  if (at < token.size() && (token[at] == '+' || token[at] == '-')) {
    ++at;
  }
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

std::optional<double> parse_number(std::string_view token) noexcept {
  if (token.size() > max_number_length || !is_decimal_number(token)) {
    return std::nullopt;
  }
  // strtod wants a terminated string; the grammar check keeps it away from
  // hex, inf and nan, and the program runs in the C locale, so '.' is the point.
  std::array<char, max_number_length + 1> terminated{};
  token.copy(terminated.data(), token.size());
  const double value = std::strtod(terminated.data(), nullptr);
  // Overflow gives HUGE_VAL; underflow gives 0 or a subnormal, which is still a number.
  if (std::isinf(value)) {
    return std::nullopt;
  }
  return value;
}

} // namespace console
