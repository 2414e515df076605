// libFuzzer target: arbitrary bytes as the query loop's input. An independent
// model of the session says exactly what the loop must write and return. An
// input that starts with "--exact" and a line end runs an exact session, which
// evaluates the rules at the values themselves; one that starts with "--crisp"
// or "--crisp=METHOD" and a line end a crisp session, whose levels the model
// knows to a tolerance; one that then (or at once) has "--explain" and a line
// end runs an explained session on the rest, and the model explains each
// answer its own way.
#include <algorithm>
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

#include "console/explaining/explanation.hpp"
#include "console/input/number_token.hpp"
#include "console/modes/query_loop.hpp"
#include "crisp_model.hpp"
#include "fuzzy/crisp_level.hpp"
#include "fuzzy/fuzzy_operators.hpp"
#include "fuzzy/fuzzy_sets.hpp"
#include "session_model.hpp"

namespace {

// Every complete query costs two full passes over the tables; more per input
// would only slow the search down without reaching new code.
constexpr int max_queries_per_input = 4;
// A crisp query builds no table.
constexpr int max_crisp_queries_per_input = 64;

constexpr std::array<std::string_view, 3> prompts = {
    "Input speed: ", "Input distance: ", "Input brake: "};

struct Expected {
  model::Pieces out;
  std::string err;
  int status = 0;
  int complete_queries = 0;
};

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr std::string_view exact_mode = "--exact\n";
constexpr std::string_view explain_mode = "--explain\n";
constexpr std::string_view crisp_mode = "--crisp";

// The method a line "--crisp" or "--crisp=METHOD" names; false for none.
bool crisp_method(std::string_view line, model::Method &method) {
  if (line == crisp_mode) {
    method = model::Method::centroid;
    return true;
  }
  for (std::size_t i = 0; i < std::size(model::method_names); ++i) {
    if (line.substr(crisp_mode.size()) == "=" + std::string(model::method_names[i])) {
      method = static_cast<model::Method>(i);
      return true;
    }
  }
  return false;
}

fuzzy::CrispMethod program_method(model::Method method) {
  constexpr std::array<fuzzy::CrispMethod, 5> by_model{
      fuzzy::CrispMethod::centroid, fuzzy::CrispMethod::bisector, fuzzy::CrispMethod::mom,
      fuzzy::CrispMethod::som, fuzzy::CrispMethod::lom};
  return by_model[static_cast<std::size_t>(method)];
}

struct Mode {
  bool exact = false;
  bool explained = false;
  bool crisp = false;
  model::Method method = model::Method::centroid;
};

// The grid coordinate a typed value stands for, or -1 when it is off the grid.
int grid_coordinate(double value, int last) {
  if (!std::isfinite(value)) {
    return -1;
  }
  const double truncated = std::trunc(value);
  return truncated >= 0 && truncated <= last ? static_cast<int>(truncated) : -1;
}

// The result, and when explained, where it was evaluated, both rules and the
// maximum; `at` names the point or the values.
std::string answer_lines(const std::string &at, double s, double d, double b, bool explained) {
  std::ostringstream explanation;
  std::ostringstream *shown = explained ? &explanation : nullptr;
  explanation << at;
  const double rule1 = model::rule_at(1, s, d, b, shown);
  const double rule2 = model::rule_at(2, s, d, b, shown);
  const double degree = rule2 < rule1 ? rule1 : rule2;
  if (!(degree >= 0 && degree <= 1)) {
    std::abort();
  }
  explanation << "  total: max(rule 1 " << rule1 << ", rule 2 " << rule2 << ") = " << degree
              << '\n';
  std::ostringstream line;
  line << "Total_Mui = " << degree << '\n';
  return line.str() + (explained ? explanation.str() : "");
}

std::string grid_answer(int s, int d, int b, bool explained) {
  std::ostringstream at;
  at << "  at the grid point speed " << s << ", distance " << d << ", brake " << b << '\n';
  return answer_lines(at.str(), s, d, b, explained);
}

// Each variable's range, ends included, as an exact session checks it.
constexpr std::array<double, 3> highest = {40, 1000, 10};

bool in_range(double value, double top) { return value >= 0 && value <= top; }

std::string exact_answer(const std::array<double, 3> &v, bool explained) {
  const std::string at = "  at speed " + model::shortest_text(v[0]) + ", distance " +
                         model::shortest_text(v[1]) + ", brake " + model::shortest_text(v[2]) +
                         "\n";
  return answer_lines(at, v[0], v[1], v[2], explained);
}

// What an explained exact session says of values not all within their ranges.
std::string outside_line(const std::array<double, 3> &values) {
  constexpr std::array<std::string_view, 3> axis = {"speed", "distance", "brake"};
  constexpr std::array<std::string_view, 3> top = {"40", "1000", "10"};
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!in_range(values[i], highest[i])) {
      return "no result: " + std::string(axis[i]) + ' ' + model::shortest_text(values[i]) +
             " is outside 0 to " + std::string(top[i]) + '\n';
    }
  }
  std::abort(); // every value within its range, yet no result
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

constexpr std::array<std::string_view, 3> names = {"speed", "distance", "brake"};

enum class CycleEnd { answered, rejected, input_ended };

std::string streamed(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

// Why no rule fires at values within their ranges: for each rule, the first
// antecedent that is 0.
std::string no_rule_line(double s, double d, const model::Strengths &w) {
  struct Reason {
    std::string variable;
    double value;
    std::string set;
    double left;
    double right;
  };
  const Reason first = w.speed_20 > 0 ? Reason{"distance", d, "distance_700", 500, 900}
                                      : Reason{"speed", s, "speed_20", 12, 28};
  const Reason second = w.speed_28 > 0 ? Reason{"distance", d, "distance_500", 300, 700}
                                       : Reason{"speed", s, "speed_28", 20, 36};
  const auto feet = [](const Reason &r) {
    return " (" + model::shortest_text(r.left) + " to " + model::shortest_text(r.right) + ")";
  };
  // A value at a foot lies within the set's span, with a degree of 0 there.
  const auto at_foot = [](const Reason &r) { return r.value == r.left || r.value == r.right; };
  const auto place = [&](const Reason &r) {
    return at_foot(r) ? "at a foot of " + r.set + feet(r) + ", where its degree is 0"
                      : "not inside " + r.set + feet(r);
  };
  std::string line = "no crisp value: no rule fires, as " + first.variable + ' ' +
                     model::shortest_text(first.value) + " is " + place(first);
  if (first.variable != second.variable) {
    line +=
        " and " + second.variable + ' ' + model::shortest_text(second.value) + ' ' + place(second);
  } else if (at_foot(first) || at_foot(second)) {
    line += ", and " + place(second);
  } else {
    line += " or " + second.set + feet(second);
  }
  return line + '\n';
}

// A crisp cycle's answer after its two values: the level to a tolerance, and
// explained, the strengths exactly, the corners, the arithmetic and the plot
// counted as lines, and the marker with the level.
void crisp_answer(Expected &expected, double s, double d, Mode mode) {
  if (!in_range(s, highest[0]) || !in_range(d, highest[1])) {
    if (mode.explained) {
      expected.out.text(outside_line({s, d, 0}));
    }
    return;
  }
  const model::Strengths w = model::strengths(s, d);
  const std::optional<double> level = model::crisp_level(w, mode.method);
  if (!level) {
    if (mode.explained) {
      expected.out.text(no_rule_line(s, d, w));
    }
    return;
  }
  expected.out.text("Brake = ");
  expected.out.number(*level);
  expected.out.text("\n");
  if (!mode.explained) {
    return;
  }
  expected.out.text("  at speed " + model::shortest_text(s) + ", distance " +
                    model::shortest_text(d) + "\n");
  expected.out.text("  rule 1: min(speed_20 " + streamed(w.speed_20) + ", distance_700 " +
                    streamed(w.distance_700) + ") = " + streamed(w.rule1) + "\n");
  expected.out.text("  rule 2: min(speed_28 " + streamed(w.speed_28) + ", distance_500 " +
                    streamed(w.distance_500) + ") = " + streamed(w.rule2) + "\n");
  expected.out.text("  B(x) = max(" + streamed(w.rule1) + " * brake_4(x), " + streamed(w.rule2) +
                    " * brake_5(x))\n");
  expected.out.lines(2 + 8 + 2); // corners, arithmetic; 8 rows, the axis and its ticks
  expected.out.blanks();
  expected.out.text("^ " + std::string(model::method_names[static_cast<int>(mode.method)]) + ' ');
  expected.out.number(*level);
  expected.out.text("\n");
}

// One cycle: its prompts, and its result when all its values read.
CycleEnd model_cycle(Cursor &cursor, Expected &expected, Mode mode) {
  std::array<double, 3> values{};
  const std::size_t field_count = mode.crisp ? 2 : values.size();
  for (std::size_t field = 0; field < field_count; ++field) {
    expected.out.text(prompts[field]);
    const auto token = next_token(cursor);
    if (!token) {
      expected.out.text("\n");
      if (field > 0) {
        expected.err += "fuzzy_brake: input ended before the query was complete\n";
        expected.status = 1;
      }
      return CycleEnd::input_ended;
    }
    const console::ParsedNumber parsed = console::parse_number(*token);
    if (parsed.reading != console::Reading::number) {
      expected.err +=
          "fuzzy_brake: " + model::rejected_value(names[field], *token, parsed.reading) +
          (token->find(',') != std::string_view::npos &&
                   parsed.reading == console::Reading::not_a_number
               ? "; commas separate values only with --csv"
               : "") +
          "\n";
      skip_line(cursor);
      expected.out.text("\n");
      return CycleEnd::rejected;
    }
    values[field] = parsed.value;
  }
  expected.complete_queries += 1;
  if (mode.crisp) {
    crisp_answer(expected, values[0], values[1], mode);
  } else if (mode.exact) {
    if (in_range(values[0], highest[0]) && in_range(values[1], highest[1]) &&
        in_range(values[2], highest[2])) {
      expected.out.text(exact_answer(values, mode.explained));
    } else if (mode.explained) {
      expected.out.text(outside_line(values));
    }
  } else {
    const int s = grid_coordinate(values[0], 40);
    const int d = grid_coordinate(values[1], 1000);
    const int b = grid_coordinate(values[2], 10);
    if (s >= 0 && d >= 0 && b >= 0) {
      expected.out.text(grid_answer(s, d, b, mode.explained));
    } else if (mode.explained) {
      expected.out.text(off_grid_line(values));
    }
  }
  expected.out.text("\n");
  return CycleEnd::answered;
}

Expected model_session(std::string_view input, Mode mode) {
  Expected expected;
  Cursor cursor{input};
  bool rejected_any = false;
  for (;;) {
    switch (model_cycle(cursor, expected, mode)) {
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
  Mode mode;
  mode.exact = input.starts_with(exact_mode);
  if (mode.exact) {
    input.remove_prefix(exact_mode.size());
  } else if (input.starts_with(crisp_mode)) {
    const std::size_t end = input.find('\n');
    if (end == std::string_view::npos || !crisp_method(input.substr(0, end), mode.method)) {
      return -1;
    }
    mode.crisp = true;
    input.remove_prefix(end + 1);
  }
  mode.explained = input.starts_with(explain_mode);
  if (mode.explained) {
    input.remove_prefix(explain_mode.size());
  }
  const Expected expected = model_session(input, mode);
  if (expected.complete_queries >
      (mode.crisp ? max_crisp_queries_per_input : max_queries_per_input)) {
    return -1; // keep such inputs out of the corpus
  }

  std::istringstream in{std::string(input)};
  std::ostringstream out;
  std::ostringstream err;
  const console::Detail detail =
      mode.explained ? console::Detail::explained : console::Detail::degree;
  int status = 0;
  if (mode.crisp) {
    status = console::run_crisp_queries({in, out, err}, program_method(mode.method), detail);
  } else if (mode.exact) {
    status = console::run_exact_queries({in, out, err}, detail);
  } else {
    status = console::run_queries(tables, {in, out, err}, detail);
  }

  if (!model::matches(out.str(), expected.out) || err.str() != expected.err ||
      status != expected.status) {
    std::fprintf(stderr, "out: %s\nerr: %s\nstatus %d, wanted %d\n", out.str().c_str(),
                 err.str().c_str(), status, expected.status);
    std::abort();
  }
  return 0;
}
