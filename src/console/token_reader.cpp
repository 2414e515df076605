/*
 * Reads tokens straight from a stream buffer into a fixed array, so a token of any length needs no
 * allocation.
 */
#include "console/token_reader.hpp"

#include <algorithm>
#include <streambuf>
#include <string>

namespace console {
namespace {

using traits = std::char_traits<char>;

// The white space of the C locale, which is what formatted extraction skips here.
constexpr bool is_white_space(int c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

std::string_view token_text(const TokenBuffer &token) noexcept {
  return {token.chars.data(), std::min(token.length, token.chars.size())};
}

bool read_token(std::streambuf &in, TokenBuffer &token) {
  int c = in.sgetc();
  while (c != traits::eof() && is_white_space(c)) {
    c = in.snextc();
  }
  // Reset before the end-of-input test, so a false result leaves no earlier token's text behind.
  token.length = 0;
  if (c == traits::eof()) {
    return false;
  }
  while (c != traits::eof() && !is_white_space(c)) {
    // Bytes past the array are counted but not stored.
    if (token.length < token.chars.size()) {
      token.chars[token.length] = traits::to_char_type(c);
    }
    ++token.length;
    // The white space that ends the token stays unread, so discard_rest_of_line stops at this
    // token's own line end.
    c = in.snextc();
  }
  return true;
}

void discard_rest_of_line(std::streambuf &in) {
  for (int c = in.sbumpc(); c != traits::eof() && c != '\n'; c = in.sbumpc()) {
  }
}

} // namespace console
