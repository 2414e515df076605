// libFuzzer target: arbitrary bytes as the input of --csv, handed over in
// pieces of sizes the input chooses, so that lines and fields are cut
// anywhere. An independent model splits the lines its own way (at commas
// first, then at blanks) and says every row, message and the exit status.
// The first byte chooses the mode (odd: exact; with any of its three high
// bits set: crisp, by the method they choose, whose levels the model knows to
// a tolerance) and seeds the pieces' sizes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/csv_queries.hpp"
#include "console/number_token.hpp"
#include "crisp_model.hpp"
#include "fuzzy/rule_tables.hpp"
#include "session_model.hpp"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && is_blank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// The fields of a line: its comma-separated parts, each trimmed, and a part
// with blanks inside it split at them.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  if (trimmed(line).empty()) {
    return fields;
  }
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = line.find(',', from);
    std::string_view part = trimmed(line.substr(from, comma - from));
    if (part.empty()) {
      fields.push_back(part);
    }
    while (!part.empty()) {
      std::size_t end = 0;
      while (end < part.size() && !is_blank(part[end])) {
        ++end;
      }
      fields.push_back(part.substr(0, end));
      part = trimmed(part.substr(end));
    }
    if (comma == std::string_view::npos) {
      return fields;
    }
    from = comma + 1;
  }
}

constexpr std::array<std::string_view, 3> names = {"speed", "distance", "brake"};
constexpr std::array<double, 3> highest = {40, 1000, 10};

struct Mode {
  bool exact = false;
  bool crisp = false;
  model::Method method = model::Method::centroid;
};

struct Expected {
  model::Pieces out;
  std::string err;
  int status = 0;
};

void reject(Expected &expected, std::size_t number, const std::string &why, Mode mode) {
  expected.out.text(mode.crisp ? ",,,rejected\n" : ",,,,rejected\n");
  expected.err += "fuzzy_brake: line " + std::to_string(number) + ": " + why + "\n";
  expected.status = 1;
}

std::string degree_text(double degree) {
  std::ostringstream text;
  text << degree;
  return text.str();
}

// The row of three values: the rules at the grid point they truncate to, or,
// exactly, at the values themselves.
std::string answer(const std::array<double, 3> &v, bool exact) {
  std::string row;
  for (const double value : v) {
    row += model::shortest_text(value) + ",";
  }
  std::array<double, 3> at{};
  for (std::size_t i = 0; i < v.size(); ++i) {
    at[i] = exact ? v[i] : std::trunc(v[i]);
    if (!(at[i] >= 0 && at[i] <= highest[i])) {
      return row + (exact ? ",outside\n" : ",off_grid\n");
    }
  }
  const double rule1 = model::rule_at(1, at[0], at[1], at[2], nullptr);
  const double rule2 = model::rule_at(2, at[0], at[1], at[2], nullptr);
  return row + degree_text(rule2 < rule1 ? rule1 : rule2) + ",ok\n";
}

// The row of a speed and a distance: the crisp level, or why there is none.
void crisp_row(Expected &expected, double s, double d, model::Method method) {
  expected.out.text(model::shortest_text(s) + "," + model::shortest_text(d) + ",");
  if (!(s >= 0 && s <= highest[0] && d >= 0 && d <= highest[1])) {
    expected.out.text(",outside\n");
    return;
  }
  const std::optional<double> level = model::crisp_level(model::strengths(s, d), method);
  if (!level) {
    expected.out.text(",no_rule\n");
    return;
  }
  expected.out.number(*level);
  expected.out.text(",ok\n");
}

void model_line(Expected &expected, std::size_t number, std::string_view line, Mode mode) {
  const std::vector<std::string_view> fields = fields_of(line);
  const std::size_t wanted = mode.crisp ? 2 : 3;
  const std::string query =
      mode.crisp ? "; a query is speed, distance" : "; a query is speed, distance, brake";
  // What is found first in reading order: a field of the query's that runs
  // too long, or one field more than it has.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i == wanted) {
      reject(expected, number, "more than " + std::to_string(wanted) + " fields" + query, mode);
      return;
    }
    if (fields[i].size() > console::max_number_length) {
      reject(expected, number,
             model::rejected_value(names[i], fields[i], console::Reading::too_long), mode);
      return;
    }
  }
  if (fields.empty()) {
    return;
  }
  if (number == 1 && fields.size() == wanted &&
      std::equal(fields.begin(), fields.end(), names.begin())) {
    return;
  }
  if (fields.size() < wanted) {
    reject(expected, number,
           std::string(fields.size() == 1 ? "only 1 field" : "only 2 fields") + query, mode);
    return;
  }
  std::array<double, 3> values{};
  for (std::size_t i = 0; i < wanted; ++i) {
    const console::ParsedNumber parsed = console::parse_number(fields[i]);
    if (parsed.reading != console::Reading::number) {
      reject(expected, number, model::rejected_value(names[i], fields[i], parsed.reading), mode);
      return;
    }
    values[i] = parsed.value;
  }
  if (mode.crisp) {
    crisp_row(expected, values[0], values[1], mode.method);
  } else {
    expected.out.text(answer(values, mode.exact));
  }
}

Expected model_run(std::string_view input, Mode mode) {
  Expected expected;
  expected.out.text(mode.crisp ? "speed,distance,brake,status\n"
                               : "speed,distance,brake,total_mui,status\n");
  std::size_t number = 1;
  while (!input.empty()) {
    const std::size_t end = input.find('\n');
    model_line(expected, number++, input.substr(0, end), mode);
    if (end == std::string_view::npos) {
      break;
    }
    input.remove_prefix(end + 1);
  }
  return expected;
}

// Hands the input out in pieces of 1 to 64 bytes, sizes drawn from `seed`.
struct PiecesInput : std::streambuf {
  PiecesInput(std::string_view bytes, std::uint32_t seed) : text(bytes), state(seed | 1U) {}
  int_type underflow() override {
    if (at == text.size()) {
      return traits_type::eof();
    }
    state = state * 1664525U + 1013904223U;
    const std::size_t piece = std::min<std::size_t>(1 + (state >> 26U), text.size() - at);
    char *begin = text.data() + at;
    setg(begin, begin, begin + piece);
    at += piece;
    return traits_type::to_int_type(*begin);
  }
  std::string text;
  std::uint32_t state;
  std::size_t at = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static fuzzy::RuleTables tables = [] {
    fuzzy::RuleTables built = fuzzy::build_rule_tables().value();
    fuzzy::aggregate_total_mui(built);
    return built;
  }();
  if (size == 0) {
    return 0;
  }
  const unsigned crisp_bits = static_cast<unsigned>(data[0]) >> 5U;
  const Mode mode{(data[0] & 1U) != 0, crisp_bits != 0,
                  static_cast<model::Method>((crisp_bits + 4U) % 5U)};
  constexpr std::array<fuzzy::CrispMethod, 5> methods{
      fuzzy::CrispMethod::centroid, fuzzy::CrispMethod::bisector, fuzzy::CrispMethod::mom,
      fuzzy::CrispMethod::som, fuzzy::CrispMethod::lom};
  const std::string_view input(reinterpret_cast<const char *>(data + 1), size - 1);
  const Expected expected = model_run(input, mode);

  PiecesInput pieces(input, data[0]);
  std::istream in(&pieces);
  std::ostringstream out;
  std::ostringstream err;
  const int status =
      mode.crisp ? console::run_crisp_csv_queries({in, out, err},
                                                  methods[static_cast<std::size_t>(mode.method)])
                 : console::answer_csv_lines(mode.exact ? nullptr : &tables, {in, out, err});
  if (!model::matches(out.str(), expected.out) || err.str() != expected.err ||
      status != expected.status) {
    std::fprintf(stderr, "out:\n%s\n", out.str().c_str());
    // For whoever replays the finding: where the messages part.
    for (const auto &[got, wanted] : {std::pair{err.str(), expected.err}}) {
      const auto where = std::mismatch(got.begin(), got.end(), wanted.begin(), wanted.end());
      std::fprintf(stderr, "got ...%.80s\nwanted ...%.80s\n",
                   got.substr(static_cast<std::size_t>(where.first - got.begin())).c_str(),
                   wanted.substr(static_cast<std::size_t>(where.second - wanted.begin())).c_str());
    }
    std::fprintf(stderr, "status %d, wanted %d\n", status, expected.status);
    std::abort();
  }
  return 0;
}
