// Splitting console input into whitespace-separated tokens without allocating.
#pragma once

#include <array>
#include <cstddef>
#include <iosfwd>
#include <string_view>

#include "console/input/number_token.hpp"

namespace console {

// Holds one byte more than the longest number: a token that fills it is too
// long, and reading stops there.
struct TokenBuffer {
  std::array<char, max_number_length + 1> chars;
  std::size_t length;
};

// The bytes read of the token: all of it, or the first max_number_length + 1.
std::string_view token_text(const TokenBuffer &token) noexcept;

constexpr bool is_overlong(const TokenBuffer &token) noexcept {
  return token.length > max_number_length;
}

// Skips white space (blank, tab, line end, vertical tab, form feed, carriage
// return) and reads the next token up to, not including, the white space that
// ends it; an overlong token only up to its max_number_length + 1st byte, the
// rest left unread. False at end of input before any byte of a token.
bool read_token(std::streambuf &in, TokenBuffer &token);

// Consumes everything up to and including the next line end: LF or CR (a CR LF
// ends one line, since the LF is white space to the next read).
void discard_rest_of_line(std::streambuf &in);

} // namespace console
