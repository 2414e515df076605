// libFuzzer target: arbitrary bytes as the query loop's input. An independent
// model of the session says exactly what the loop must write and return.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "console/number_token.hpp"
#include "console/query_loop.hpp"
#include "fuzzy/fuzzy_operators.hpp"
#include "fuzzy/fuzzy_sets.hpp"

namespace {

// Every complete query costs two full passes over the tables; more per input
// would only slow the search down without reaching new code.
constexpr int max_queries_per_input = 4;

constexpr std::array<std::string_view, 3> prompts = {
    "Input speed: ", "Input distance: ", "Input brake: "};

struct Expected {
  std::string out;
  std::string err;
  int status = 0;
  int complete_queries = 0;
};

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The grid coordinate a typed value stands for, or -1 when it is off the grid.
int grid_coordinate(double value, int last) {
  if (!std::isfinite(value)) {
    return -1;
  }
  const double truncated = std::trunc(value);
  return truncated >= 0 && truncated <= last ? static_cast<int>(truncated) : -1;
}

// Both rules at one grid point, straight from the sets, without the tables.
double degree_at(int s, int d, int b) {
  const double rule1 =
      fuzzy::fire_rule(fuzzy::speed_20(s), fuzzy::distance_700(d), fuzzy::brake_4(b));
  const double rule2 =
      fuzzy::fire_rule(fuzzy::speed_28(s), fuzzy::distance_500(d), fuzzy::brake_5(b));
  return fuzzy::fuzzy_max(rule1, rule2);
}

std::string result_line(double degree) {
  if (!(degree >= 0 && degree <= 1)) {
    std::abort();
  }
  std::ostringstream line;
  line << "Total_Mui = " << degree << '\n';
  return line.str();
}

// Where the loop stands in the input.
struct Cursor {
  std::string_view input;
  std::size_t at = 0;
};

// The next whitespace-separated token, or nullopt at end of input.
std::optional<std::string_view> next_token(Cursor &cursor) {
  const std::string_view in = cursor.input;
  while (cursor.at < in.size() && is_space(in[cursor.at])) {
    ++cursor.at;
  }
  if (cursor.at == in.size()) {
    return std::nullopt;
  }
  const std::size_t start = cursor.at;
  while (cursor.at < in.size() && !is_space(in[cursor.at])) {
    ++cursor.at;
  }
  return in.substr(start, cursor.at - start);
}

// A line ends at LF or CR; the LF of a CR LF is white space to the next token.
void skip_line(Cursor &cursor) {
  const std::size_t line_end = cursor.input.find_first_of("\n\r", cursor.at);
  cursor.at = line_end == std::string_view::npos ? cursor.input.size() : line_end + 1;
}

// The message for a rejected token, quoted and escaped here without the
// program's own quoting.
std::string rejection(std::string_view name, std::string_view token) {
  constexpr std::size_t stored = 1025; // the reader keeps one byte past the longest number
  constexpr std::size_t shown = 40;
  const std::string_view kept = token.substr(0, stored);
  std::string line = "fuzzy_brake: ";
  line.append(name).append(": \"");
  for (const char c : kept.substr(0, shown)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7f) {
      std::array<char, 5> hex{};
      std::snprintf(hex.data(), hex.size(), "\\x%02x", byte);
      line += hex.data();
    } else {
      line += (c == '"' || c == '\\') ? std::string{'\\', c} : std::string{c};
    }
  }
  line += kept.size() > shown ? "\"..." : "\"";
  line += token.size() > stored - 1 ? " is too long to be a number\n" : " is not a number\n";
  return line;
}

constexpr std::array<std::string_view, 3> names = {"speed", "distance", "brake"};

enum class CycleEnd { answered, rejected, input_ended };

// One cycle: its prompts, and its result when all three values read.
CycleEnd model_cycle(Cursor &cursor, Expected &expected) {
  std::array<double, 3> values{};
  for (std::size_t field = 0; field < values.size(); ++field) {
    expected.out += prompts[field];
    const auto token = next_token(cursor);
    if (!token) {
      expected.out += '\n';
      if (field > 0) {
        expected.err += "fuzzy_brake: input ended before the query was complete\n";
        expected.status = 1;
      }
      return CycleEnd::input_ended;
    }
    const auto value = console::parse_number(*token);
    if (!value) {
      expected.err += rejection(names[field], *token);
      skip_line(cursor);
      expected.out += '\n';
      return CycleEnd::rejected;
    }
    values[field] = *value;
  }
  expected.complete_queries += 1;
  const int s = grid_coordinate(values[0], 40);
  const int d = grid_coordinate(values[1], 1000);
  const int b = grid_coordinate(values[2], 10);
  if (s >= 0 && d >= 0 && b >= 0) {
    expected.out += result_line(degree_at(s, d, b));
  }
  expected.out += '\n';
  return CycleEnd::answered;
}

Expected model_session(std::string_view input) {
  Expected expected;
  Cursor cursor{input};
  bool rejected_any = false;
  for (;;) {
    switch (model_cycle(cursor, expected)) {
    case CycleEnd::answered:
      break;
    case CycleEnd::rejected:
      rejected_any = true;
      break;
    case CycleEnd::input_ended:
      expected.status = expected.status != 0 || rejected_any ? 1 : 0;
      return expected;
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static fuzzy::RuleTables tables = fuzzy::build_rule_tables().value();
  const std::string input(reinterpret_cast<const char *>(data), size);
  const Expected expected = model_session(input);
  if (expected.complete_queries > max_queries_per_input) {
    return -1; // keep such inputs out of the corpus
  }

  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  const int status = console::run_queries(tables, {in, out, err});

  if (out.str() != expected.out || err.str() != expected.err || status != expected.status) {
    std::abort();
  }
  return 0;
}
