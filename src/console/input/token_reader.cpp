#include "console/input/token_reader.hpp"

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
  token.length = 0;
  if (c == traits::eof()) {
    return false;
  }
  while (c != traits::eof() && !is_white_space(c)) {
    token.chars[token.length++] = traits::to_char_type(c);
    if (token.length == token.chars.size()) {
      // Too long to be a number already: stop here, so that an endless token
      // is named at once and takes no more memory.
      in.sbumpc();
      return true;
    }
    c = in.snextc();
  }
  return true;
}

void discard_rest_of_line(std::streambuf &in) {
  // CR ends a line too. The LF of a CR LF is left for the next read, which
  // skips it as white space: waiting for it here could block on a pipe.
  for (int c = in.sbumpc(); c != traits::eof() && c != '\n' && c != '\r'; c = in.sbumpc()) {
  }
}

} // namespace console
