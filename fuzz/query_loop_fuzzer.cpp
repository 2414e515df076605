// libFuzzer target: arbitrary bytes as the query loop's input. An independent
// model of the session says exactly what the loop must write and return. An
// input that starts with "--explain" and a line end runs an explained session
// on the rest, and the model explains each answer its own way.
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

#include "console/explanation.hpp"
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

constexpr std::string_view explain_mode = "--explain\n";

// The grid coordinate a typed value stands for, or -1 when it is off the grid.
int grid_coordinate(double value, int last) {
  if (!std::isfinite(value)) {
    return -1;
  }
  const double truncated = std::trunc(value);
  return truncated >= 0 && truncated <= last ? static_cast<int>(truncated) : -1;
}

// One rule at one grid point, straight from the sets, without the tables, and
// as --explain shows it.
double rule_at(int rule, int s, int d, int b, std::ostringstream *shown) {
  const double speed = rule == 1 ? fuzzy::speed_20(s) : fuzzy::speed_28(s);
  const double distance = rule == 1 ? fuzzy::distance_700(d) : fuzzy::distance_500(d);
  const double brake = rule == 1 ? fuzzy::brake_4(b) : fuzzy::brake_5(b);
  const double output = (distance >= speed ? speed : distance) * brake;
  if (shown != nullptr) {
    *shown << "  rule " << rule << ": min(speed_" << (rule == 1 ? 20 : 28) << ' ' << speed
           << ", distance_" << (rule == 1 ? 700 : 500) << ' ' << distance << ") * brake_"
           << (rule == 1 ? 4 : 5) << ' ' << brake << " = " << output << '\n';
  }
  return output;
}

std::string answer_lines(int s, int d, int b, bool explained) {
  std::ostringstream explanation;
  std::ostringstream *shown = explained ? &explanation : nullptr;
  explanation << "  at the grid point speed " << s << ", distance " << d << ", brake " << b << '\n';
  const double rule1 = rule_at(1, s, d, b, shown);
  const double rule2 = rule_at(2, s, d, b, shown);
  const double degree = rule2 < rule1 ? rule1 : rule2;
  if (!(degree >= 0 && degree <= 1)) {
    std::abort();
  }
  std::ostringstream line;
  line << "Total_Mui = " << degree << '\n';
  return line.str() + (explained ? explanation.str() : "");
}

// What --explain says of a query whose values do not all lie on the grid.
std::string off_grid_line(const std::array<double, 3> &values) {
  constexpr std::array<std::string_view, 3> axis = {"speed", "distance", "brake"};
  constexpr std::array<int, 3> last = {40, 1000, 10};
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (grid_coordinate(values[i], last[i]) >= 0) {
      continue;
    }
    std::ostringstream line;
    line << "no grid point: " << axis[i] << ' ';
    const double truncated = std::trunc(values[i]);
    if (truncated >= -2147483648.0 && truncated <= 2147483647.0) {
      line << static_cast<long long>(truncated);
    } else {
      line << values[i];
    }
    line << " is outside 0 to " << last[i] << '\n';
    return line.str();
  }
  std::abort(); // every value on the grid, yet no point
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
std::string rejection(std::string_view name, std::string_view token, console::Reading reading) {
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
  if (token.size() > stored - 1) {
    line += " is too long to be a number\n";
  } else if (reading == console::Reading::out_of_range) {
    line += " is out of range for a double\n";
  } else {
    line += " is not a number\n";
  }
  return line;
}

constexpr std::array<std::string_view, 3> names = {"speed", "distance", "brake"};

enum class CycleEnd { answered, rejected, input_ended };

// One cycle: its prompts, and its result when all three values read.
CycleEnd model_cycle(Cursor &cursor, Expected &expected, bool explained) {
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
    const console::ParsedNumber parsed = console::parse_number(*token);
    if (parsed.reading != console::Reading::number) {
      expected.err += rejection(names[field], *token, parsed.reading);
      skip_line(cursor);
      expected.out += '\n';
      return CycleEnd::rejected;
    }
    values[field] = parsed.value;
  }
  expected.complete_queries += 1;
  const int s = grid_coordinate(values[0], 40);
  const int d = grid_coordinate(values[1], 1000);
  const int b = grid_coordinate(values[2], 10);
  if (s >= 0 && d >= 0 && b >= 0) {
    expected.out += answer_lines(s, d, b, explained);
  } else if (explained) {
    expected.out += off_grid_line(values);
  }
  expected.out += '\n';
  return CycleEnd::answered;
}

Expected model_session(std::string_view input, bool explained) {
  Expected expected;
  Cursor cursor{input};
  bool rejected_any = false;
  for (;;) {
    switch (model_cycle(cursor, expected, explained)) {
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
  std::string_view input(reinterpret_cast<const char *>(data), size);
  const bool explained = input.starts_with(explain_mode);
  if (explained) {
    input.remove_prefix(explain_mode.size());
  }
  const Expected expected = model_session(input, explained);
  if (expected.complete_queries > max_queries_per_input) {
    return -1; // keep such inputs out of the corpus
  }

  std::istringstream in{std::string(input)};
  std::ostringstream out;
  std::ostringstream err;
  const int status = console::run_queries(
      tables, {in, out, err}, explained ? console::Detail::explained : console::Detail::degree);

  if (out.str() != expected.out || err.str() != expected.err || status != expected.status) {
    std::abort();
  }
  return 0;
}
