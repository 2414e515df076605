#include "console/number_token.hpp"

#include <array>
#include <cmath>
#include <cstdlib>
#include <ostream>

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

void write_quoted_token(std::ostream &out, std::string_view token) {
  static constexpr std::array<char, 16> hex_digits{'0', '1', '2', '3', '4', '5', '6', '7',
                                                   '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  const std::string_view shown = token.substr(0, quoted_token_length);
  out.put('"');
  for (const char c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.put('\\').put(c);
    } else if (byte < 0x20 || byte >= 0x7f) {
      out.put('\\').put('x').put(hex_digits[byte >> 4U]).put(hex_digits[byte & 0xfU]);
    } else {
      out.put(c);
    }
  }
  out.put('"');
  if (shown.size() < token.size()) {
    out << "...";
  }
}

} // namespace console
