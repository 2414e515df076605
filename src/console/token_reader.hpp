// Splitting console input into whitespace-separated tokens without allocating.
#pragma once

#include <array>
#include <cstddef>
#include <iosfwd>
#include <string_view>

#include "console/number_token.hpp"

namespace console {

// Keeps one byte more than the longest number, so an overlong token is still
// seen to be too long; `length` counts every byte of the token.
struct TokenBuffer {
  std::array<char, max_number_length + 1> chars;
  std::size_t length;
};

// The stored bytes of the token (all of them unless it is overlong).
std::string_view token_text(const TokenBuffer &token) noexcept;

constexpr bool is_overlong(const TokenBuffer &token) noexcept {
  return token.length > max_number_length;
}

// Skips white space (blank, tab, line end, vertical tab, form feed, carriage
// return) and reads the next token up to, not including, the white space that
// ends it. False at end of input before any byte of a token.
bool read_token(std::streambuf &in, TokenBuffer &token);

// Consumes everything up to and including the next line end.
void discard_rest_of_line(std::streambuf &in);

} // namespace console
