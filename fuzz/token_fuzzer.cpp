// libFuzzer target: arbitrary bytes split into tokens, each read as a number
// and quoted for a message, against oracles that share no code with the reader:
// a state machine for the grammar, strtod for the value, and an unescaper for
// the quoted form. No tables, so it runs fast.
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <streambuf>
#include <string>
#include <string_view>

#include "console/input/number_token.hpp"
#include "console/input/token_reader.hpp"
#include "console/output/quoted_token.hpp"

namespace {

void check(bool holds) {
  if (!holds) {
    std::abort();
  }
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The reader stops a token one byte past the longest number.
constexpr std::size_t longest_read = console::max_number_length + 1;

// The next whitespace-separated token at or after `at`, as the reader reads it:
// an overlong one only up to longest_read bytes. Empty at the end.
std::string_view next_token(std::string_view input, std::size_t &at) {
  while (at < input.size() && is_space(input[at])) {
    ++at;
  }
  const std::size_t start = at;
  while (at < input.size() && !is_space(input[at]) && at - start < longest_read) {
    ++at;
  }
  return input.substr(start, at - start);
}

// Reads the fuzzer's bytes in place.
struct InputBuffer : std::streambuf {
  explicit InputBuffer(std::string_view bytes) {
    char *begin = const_cast<char *>(bytes.data()); // only ever read
    setg(begin, begin, begin + bytes.size());
  }
};

// The number grammar as a state machine, written apart from the reader's own
// scanner: [+-]? (digits [. digits?] | . digits) ([eE] [+-]? digits)?
enum State : std::uint8_t {
  start,
  signed_start,
  integer,
  bare_point,
  fraction,
  exponent_mark,
  exponent_sign,
  exponent,
  rejected,
};
enum CharClass : std::uint8_t { digit, sign, point, mark, other };

constexpr std::array<std::array<State, 5>, 9> transitions{{
    //  digit     sign           point       mark           other
    {integer, signed_start, bare_point, rejected, rejected}, // start
    {integer, rejected, bare_point, rejected, rejected},     // signed_start
    {integer, rejected, fraction, exponent_mark, rejected},  // integer
    {fraction, rejected, rejected, rejected, rejected},      // bare_point
    {fraction, rejected, rejected, exponent_mark, rejected}, // fraction
    {exponent, exponent_sign, rejected, rejected, rejected}, // exponent_mark
    {exponent, rejected, rejected, rejected, rejected},      // exponent_sign
    {exponent, rejected, rejected, rejected, rejected},      // exponent
    {rejected, rejected, rejected, rejected, rejected},      // rejected
}};

CharClass classify(char c) {
  if (c >= '0' && c <= '9') {
    return digit;
  }
  if (c == '+' || c == '-') {
    return sign;
  }
  if (c == '.') {
    return point;
  }
  return c == 'e' || c == 'E' ? mark : other;
}

bool matches_grammar(std::string_view token) {
  State state = start;
  for (const char c : token) {
    state = transitions[state][classify(c)];
  }
  return state == integer || state == fraction || state == exponent;
}

// What the reader must make of a token. strtod rounds correctly, to a
// subnormal or zero too, and gives HUGE_VAL past the largest double.
console::ParsedNumber expected_reading(std::string_view token) {
  if (token.size() > console::max_number_length) {
    return {console::Reading::too_long, 0.0};
  }
  if (!matches_grammar(token)) {
    return {console::Reading::not_a_number, 0.0};
  }
  const std::string terminated(token);
  char *end = nullptr;
  const double value = std::strtod(terminated.c_str(), &end);
  check(end == terminated.c_str() + terminated.size());
  if (std::isinf(value)) {
    return {console::Reading::out_of_range, 0.0};
  }
  return {console::Reading::number, value};
}

void check_value(std::string_view token, console::ParsedNumber read) {
  const console::ParsedNumber expected = expected_reading(token);
  check(read.reading == expected.reading);
  if (read.reading == console::Reading::number) {
    check(std::bit_cast<std::uint64_t>(read.value) == std::bit_cast<std::uint64_t>(expected.value));
  }
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  check(c >= 'a' && c <= 'f');
  return c - 'a' + 10;
}

// The bytes a quoted form stands for; it must be printable ASCII and well formed.
std::string unquote(std::string_view quoted, bool &cut_short) {
  for (const char c : quoted) {
    check(c >= 0x20 && c < 0x7f);
  }
  cut_short = quoted.ends_with("\"...");
  if (cut_short) {
    quoted.remove_suffix(3);
  }
  check(quoted.size() >= 2 && quoted.front() == '"' && quoted.back() == '"');
  quoted = quoted.substr(1, quoted.size() - 2);
  std::string bytes;
  for (std::size_t at = 0; at < quoted.size(); ++at) {
    const char c = quoted[at];
    check(c != '"');
    if (c != '\\') {
      bytes += c;
      continue;
    }
    check(at + 1 < quoted.size());
    const char escaped = quoted[++at];
    if (escaped == '"' || escaped == '\\') {
      bytes += escaped;
      continue;
    }
    check(escaped == 'x' && at + 2 < quoted.size());
    const int byte = hex_value(quoted[at + 1]) * 16 + hex_value(quoted[at + 2]);
    check(byte < 0x20 || byte >= 0x7f); // printable bytes stand as themselves
    bytes += static_cast<char>(byte);
    at += 2;
  }
  return bytes;
}

void check_quoted(std::string_view token) {
  const console::QuotedToken quoted = console::quote_token(token);
  check(quoted.length <= console::max_quoted_length);
  bool cut_short = false;
  const std::string shown = unquote(console::quoted_text(quoted), cut_short);
  check(shown == token.substr(0, console::quoted_token_length));
  check(cut_short == (token.size() > console::quoted_token_length));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char *>(data), size);
  InputBuffer in(input);
  console::TokenBuffer token{};
  std::size_t at = 0;
  for (std::string_view expected = next_token(input, at); !expected.empty();
       expected = next_token(input, at)) {
    check(console::read_token(in, token));
    check(token.length == expected.size());
    const std::string_view text = console::token_text(token);
    check(text == expected);
    check(console::is_overlong(token) == (expected.size() > console::max_number_length));
    check_value(expected, console::parse_number(text));
    check_quoted(text);
  }
  check(!console::read_token(in, token));
  return 0;
}
