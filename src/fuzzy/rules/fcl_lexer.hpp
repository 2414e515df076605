// The words of a rule file in the Fuzzy Control Language (IEC 61131-7): names
// and keywords, numbers, and the few marks between them, each with the line
// and column where it starts. Comments, (* *), /* */ and //, are passed over.
#pragma once

#include <cstddef>
#include <string_view>

namespace fuzzy {

enum class TokenKind {
  name,   // a name or a keyword: a letter or _, then letters, digits and _
  number, // digits, a point and an exponent, with a sign
  assign, // :=
  colon,
  semicolon,
  comma,
  open,  // (
  close, // )
  range, // ..
  end,   // the end of the text
  bad,   // a character no word starts with, or a comment left open
};

struct Token {
  TokenKind kind;
  std::string_view text;
  std::size_t line;   // from 1
  std::size_t column; // from 1, in bytes
  double value = 0.0; // a number's; not finite when out of range
};

struct Lexer {
  std::string_view text;
  std::size_t at = 0;
  std::size_t line = 1;
  std::size_t line_start = 0;
};

// The next word from `lexer`, which it moves past it.
Token next_token(Lexer &lexer);

// True when a name is the keyword, compared without regard to case.
bool is_keyword(const Token &token, std::string_view keyword) noexcept;

} // namespace fuzzy
