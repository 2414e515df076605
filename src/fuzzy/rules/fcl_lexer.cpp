/*
 * Cuts a text into words for the rule reader, one call of next_token at a time. A Lexer holds the
 * whole state: the text, the offset reached, and the line number and line start from which columns
 * are counted. next_token first passes blanks and comments with skip_space, then tries a name, a
 * number and the marks in that order, measuring with peek and moving past the word with advance.
 * The tokens view the text rather than copy it, so the text must outlive them.
 */
#include "fuzzy/rules/fcl_lexer.hpp"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <string>

namespace fuzzy {
namespace {

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

bool is_letter(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

char lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Past the end this gives '\0', which is no letter, digit or mark, so loops that look ahead stop
// there without a bounds check of their own.
char peek(const Lexer &lexer, std::size_t ahead = 0) noexcept {
  return lexer.at + ahead < lexer.text.size() ? lexer.text[lexer.at + ahead] : '\0';
}

// Needs lexer.at inside the text. Columns are counted from line_start, so a line end passed
// without this would leave later places wrong.
void advance(Lexer &lexer) noexcept {
  if (lexer.text[lexer.at] == '\n') {
    ++lexer.line;
    lexer.line_start = lexer.at + 1;
  }
  ++lexer.at;
}

// Passes over blanks and comments; false when a comment is left open, with
// the lexer at its start.
bool skip_space(Lexer &lexer) noexcept {
  while (lexer.at < lexer.text.size()) {
    const char c = peek(lexer);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
      advance(lexer);
    } else if (c == '/' && peek(lexer, 1) == '/') {
      while (lexer.at < lexer.text.size() && peek(lexer) != '\n') {
        advance(lexer);
      }
    } else if ((c == '(' || c == '/') && peek(lexer, 1) == '*') {
      const char closing = c == '(' ? ')' : '/';
      const Lexer start = lexer;
      // Both characters of the opening are passed first, so its star cannot also close the
      // comment: "(*)" is still open.
      advance(lexer);
      advance(lexer);
      while (lexer.at < lexer.text.size() && !(peek(lexer) == '*' && peek(lexer, 1) == closing)) {
        advance(lexer);
      }
      if (lexer.at >= lexer.text.size()) {
        lexer = start;
        return false;
      }
      advance(lexer);
      advance(lexer);
    } else {
      break;
    }
  }
  return true;
}

// The length of the number at the lexer, 0 if none starts there. "1..5" gives 1, "-.5e3" gives 5,
// and "2e" gives 1, since an exponent without digits is left for the next word.
std::size_t number_length(const Lexer &lexer) noexcept {
  std::size_t n = 0;
  if (peek(lexer) == '+' || peek(lexer) == '-') {
    ++n;
  }
  std::size_t digits = 0;
  while (is_digit(peek(lexer, n))) {
    ++n;
    ++digits;
  }
  // A point before another point is a range's "..", not a fraction's.
  if (peek(lexer, n) == '.' && peek(lexer, n + 1) != '.') {
    ++n;
    while (is_digit(peek(lexer, n))) {
      ++n;
      ++digits;
    }
  }
  if (digits == 0) {
    return 0;
  }
  if (lower(peek(lexer, n)) == 'e') {
    std::size_t e = n + 1;
    if (peek(lexer, e) == '+' || peek(lexer, e) == '-') {
      ++e;
    }
    if (is_digit(peek(lexer, e))) {
      while (is_digit(peek(lexer, e))) {
        ++e;
      }
      n = e;
    }
  }
  return n;
}

// The number's value, correctly rounded; not finite when too large for a
// double, 0 when too small.
double number_value(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
#if defined(__cpp_lib_to_chars)
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  (void)end;
  // from_chars gives this one error for too large and too small alike and leaves value as it was,
  // so the result is chosen here.
  if (error == std::errc::result_out_of_range) {
    const std::size_t e = text.find_first_of("eE");
    const bool tiny = e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-';
    return tiny ? 0.0 : std::numeric_limits<double>::infinity();
  }
  return value;
#else
  // A standard library without from_chars for doubles (clang's libc++ 14):
  // strtod on a terminated copy, in the C locale the program runs in, where
  // '.' is the point; the lexer has checked the grammar.
  const std::string terminated(text);
  return std::strtod(terminated.c_str(), nullptr);
#endif
}

} // namespace

Token next_token(Lexer &lexer) {
  const bool closed = skip_space(lexer);
  Token token{TokenKind::end, {}, lexer.line, lexer.at - lexer.line_start + 1};
  if (!closed) {
    token.kind = TokenKind::bad;
    token.text = lexer.text.substr(lexer.at, 2);
    // Moving to the end makes the next call return end; the token itself keeps the place where the
    // comment opens.
    lexer.at = lexer.text.size();
    return token;
  }
  if (lexer.at >= lexer.text.size()) {
    return token;
  }
  const std::size_t start = lexer.at;
  const char c = peek(lexer);
  const auto take = [&](TokenKind kind, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
      advance(lexer);
    }
    token.kind = kind;
    token.text = lexer.text.substr(start, length);
    return token;
  };
  if (is_letter(c)) {
    std::size_t n = 1;
    while (is_letter(peek(lexer, n)) || is_digit(peek(lexer, n))) {
      ++n;
    }
    return take(TokenKind::name, n);
  }
  // Tried before the marks, so that ".5" is a number while ".." is a range.
  if (const std::size_t n = number_length(lexer); n > 0) {
    // take fills token in place, so its returned copy can be dropped and the value added after.
    take(TokenKind::number, n);
    token.value = number_value(token.text);
    return token;
  }
  switch (c) {
  case ':':
    return peek(lexer, 1) == '=' ? take(TokenKind::assign, 2) : take(TokenKind::colon, 1);
  case ';':
    return take(TokenKind::semicolon, 1);
  case ',':
    return take(TokenKind::comma, 1);
  case '(':
    return take(TokenKind::open, 1);
  case ')':
    return take(TokenKind::close, 1);
  case '.':
    if (peek(lexer, 1) == '.') {
      return take(TokenKind::range, 2);
    }
    break;
  default:
    break;
  }
  // One whole UTF-8 character, so that the message can show it.
  std::size_t n = 1;
  while ((static_cast<unsigned char>(peek(lexer, n)) & 0xC0U) == 0x80U && n < 4) {
    ++n;
  }
  return take(TokenKind::bad, n);
}

bool is_keyword(const Token &token, std::string_view keyword) noexcept {
  if (token.kind != TokenKind::name || token.text.size() != keyword.size()) {
    return false;
  }
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    if (lower(token.text[i]) != lower(keyword[i])) {
      return false;
    }
  }
  return true;
}

} // namespace fuzzy
