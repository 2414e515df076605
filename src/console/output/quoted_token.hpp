// A typed token shown safely in a message: quoted, escaped and cut short.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace console {

// Bytes of a token shown in a message before it is cut short.
inline constexpr std::size_t quoted_token_length = 40;

// The longest quoted form: every shown byte as \xHH, both quotes and "...".
inline constexpr std::size_t max_quoted_length = 4 * quoted_token_length + 2 + 3;

struct QuotedToken {
  std::array<char, max_quoted_length> chars;
  std::size_t length;
};

constexpr std::string_view quoted_text(const QuotedToken &quoted) noexcept {
  return {quoted.chars.data(), quoted.length};
}

// The token between quotes (double ones unless told), with control bytes,
// non-ASCII bytes, the quote and backslashes escaped so that no typed byte
// reaches the terminal as itself, and cut short after quoted_token_length
// bytes ("..." after the closing quote).
QuotedToken quote_token(std::string_view token, char quote = '"') noexcept;

} // namespace console
