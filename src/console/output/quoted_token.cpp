/*
 * Builds the quoted form in one pass, in an array inside the returned value, so nothing is
 * allocated and the caller owns the text. put does no bounds check: max_quoted_length has to cover
 * the worst case, so a longer escape or tail must raise it too.
 */
#include "console/output/quoted_token.hpp"

namespace console {
namespace {

constexpr std::array<char, 16> hex_digits{'0', '1', '2', '3', '4', '5', '6', '7',
                                          '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};

void put(QuotedToken &quoted, char c) noexcept { quoted.chars[quoted.length++] = c; }

} // namespace

QuotedToken quote_token(std::string_view token, char quote) noexcept {
  QuotedToken quoted{};
  const std::string_view shown = token.substr(0, quoted_token_length);
  put(quoted, quote);
  for (const char c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == quote || c == '\\') {
      put(quoted, '\\');
      put(quoted, c);
    } else if (byte < 0x20 || byte >= 0x7f) {
      // Byte 0x1b, for one, becomes \x1b: its high half 1 and low half 11 index hex_digits as '1'
      // and 'b'.
      put(quoted, '\\');
      put(quoted, 'x');
      put(quoted, hex_digits[byte >> 4U]);
      put(quoted, hex_digits[byte & 0xfU]);
    } else {
      put(quoted, c);
    }
  }
  put(quoted, quote);
  if (shown.size() < token.size()) {
    put(quoted, '.');
    put(quoted, '.');
    put(quoted, '.');
  }
  return quoted;
}

} // namespace console
