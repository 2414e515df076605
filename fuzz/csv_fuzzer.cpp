// libFuzzer target: arbitrary bytes as the input of --csv, handed over in
// pieces of sizes the input chooses, so that lines and fields are cut
// anywhere. An independent model splits the input into lines (at LF, CR or
// CR LF, a byte-order mark first passed over) and the lines into fields its
// own way (at commas first, then at blanks), reads a first line of names as a
// header, and says every row, message and the exit status.
// The first byte chooses the mode (odd: exact; with any of its three high
// bits set: crisp, by the method they choose, whose levels the model knows to
// a tolerance) and seeds the pieces' sizes.
#include <algorithm>
#include <array>
#include <cctype>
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

#include "console/input/number_token.hpp"
#include "console/input/query_line.hpp"
#include "console/modes/csv_queries.hpp"
#include "crisp_model.hpp"
#include "fuzzy/rule_tables.hpp"
#include "session_model.hpp"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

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

// What the header said, once there was one.
struct Columns {
  bool mapped = false;
  std::vector<int> field_of; // for each column: the query's field, or -1
};

struct Run {
  Mode mode;
  std::size_t wanted; // the query's fields
  Columns columns;
  bool refused = false;
};

bool is_number(std::string_view field) {
  const console::Reading reading = console::parse_number(field).reading;
  return reading == console::Reading::number || reading == console::Reading::out_of_range;
}

int name_of(std::string_view field) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string_view name = names[i];
    if (field.size() == name.size() &&
        std::equal(field.begin(), field.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == b;
        })) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

std::string needs(std::size_t wanted) {
  return wanted == 2 ? "; it needs speed and distance" : "; it needs speed, distance and brake";
}

void refuse(Expected &expected, Run &run, const std::string &why) {
  expected.err += "fuzzy_brake: line 1: " + why + "\n";
  expected.status = 1;
  run.refused = true;
}

// A first line of names: each of the query's once, any others skipped.
void take_header(Expected &expected, Run &run, const std::vector<std::string_view> &fields) {
  std::array<int, 3> seen{};
  run.columns.field_of.clear();
  for (const std::string_view field : fields) {
    int name = field.size() > console::max_number_length ? -1 : name_of(field);
    if (name >= static_cast<int>(run.wanted)) {
      name = -1;
    }
    if (name >= 0 && seen[static_cast<std::size_t>(name)]++ > 0) {
      refuse(expected, run,
             "the header names " + std::string(names[static_cast<std::size_t>(name)]) + " twice" +
                 needs(run.wanted) + ", once each");
      return;
    }
    run.columns.field_of.push_back(name);
  }
  for (std::size_t i = 0; i < run.wanted; ++i) {
    if (seen[i] == 0) {
      refuse(expected, run,
             "the header names no " + std::string(names[i]) + " column" + needs(run.wanted));
      return;
    }
  }
  run.columns.mapped = true;
}

// What a row must be, in a message.
std::string row_needs(const Run &run) {
  if (run.columns.mapped && run.columns.field_of.size() != run.wanted) {
    return "; the header names " + std::to_string(run.columns.field_of.size()) + " columns";
  }
  return run.mode.crisp ? "; a query is speed, distance" : "; a query is speed, distance, brake";
}

// The query's field that column `i` holds, or -1: while a first line may be a
// header, its first three columns.
int field_of(const Run &run, std::size_t i, bool may_be_header) {
  if (may_be_header) {
    return i < 3 ? static_cast<int>(i) : -1;
  }
  return run.columns.mapped ? run.columns.field_of[i] : static_cast<int>(i);
}

void too_many(Expected &expected, const Run &run, std::size_t number, std::size_t columns) {
  reject(expected, number, "more than " + std::to_string(columns) + " fields" + row_needs(run),
         run.mode);
}

// The first fault in reading order: one field more than a row has (checked as
// a field begins), a field of the query's that runs too long (as it is read),
// and on a first line, a number once more fields than a query's have begun
// (as that number ends). True when there was one; it is said then.
bool line_fault(Expected &expected, Run &run, std::size_t number,
                const std::vector<std::string_view> &fields, bool may_be_header) {
  const std::size_t columns = run.columns.mapped ? run.columns.field_of.size() : run.wanted;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i == (may_be_header ? console::max_columns : columns)) {
      if (may_be_header) {
        refuse(expected, run, "the header has more than 256 columns");
      } else {
        too_many(expected, run, number, columns);
      }
      return true;
    }
    const int field = field_of(run, i, may_be_header);
    if (field >= 0 && fields[i].size() > console::max_number_length) {
      reject(expected, number,
             model::rejected_value(names[static_cast<std::size_t>(field)], fields[i],
                                   console::Reading::too_long),
             run.mode);
      return true;
    }
    if (may_be_header && is_number(fields[i])) {
      may_be_header = false;
      if (i + 1 > columns) {
        too_many(expected, run, number, columns);
        return true;
      }
    }
  }
  return false;
}

void model_line(Expected &expected, Run &run, std::size_t number, std::string_view line) {
  const std::vector<std::string_view> fields = fields_of(line);
  const bool first = number == 1;
  if (line_fault(expected, run, number, fields, first)) {
    return;
  }
  if (fields.empty()) {
    return;
  }
  if (first && std::none_of(fields.begin(), fields.end(), is_number)) {
    take_header(expected, run, fields);
    return;
  }
  const std::size_t columns = run.columns.mapped ? run.columns.field_of.size() : run.wanted;
  if (fields.size() < columns) {
    reject(expected, number,
           "only " + std::to_string(fields.size()) + (fields.size() == 1 ? " field" : " fields") +
               row_needs(run),
           run.mode);
    return;
  }
  std::array<std::string_view, 3> by_field{};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const int field = run.columns.mapped ? run.columns.field_of[i] : static_cast<int>(i);
    if (field >= 0) {
      by_field[static_cast<std::size_t>(field)] = fields[i];
    }
  }
  std::array<double, 3> values{};
  for (std::size_t i = 0; i < run.wanted; ++i) {
    const console::ParsedNumber parsed = console::parse_number(by_field[i]);
    if (parsed.reading != console::Reading::number) {
      reject(expected, number, model::rejected_value(names[i], by_field[i], parsed.reading),
             run.mode);
      return;
    }
    values[i] = parsed.value;
  }
  if (run.mode.crisp) {
    crisp_row(expected, values[0], values[1], run.mode.method);
  } else {
    expected.out.text(answer(values, run.mode.exact));
  }
}

Expected model_run(std::string_view input, Mode mode) {
  Expected expected;
  expected.out.text(mode.crisp ? "speed,distance,brake,status\n"
                               : "speed,distance,brake,total_mui,status\n");
  if (input.starts_with("\xef\xbb\xbf")) {
    input.remove_prefix(3);
  }
  Run run{mode, mode.crisp ? std::size_t{2} : std::size_t{3}};
  std::size_t number = 1;
  while (!input.empty() && !run.refused) {
    const std::size_t end = input.find_first_of("\r\n");
    model_line(expected, run, number++, input.substr(0, end));
    if (end == std::string_view::npos) {
      break;
    }
    const bool cr_lf = input[end] == '\r' && end + 1 < input.size() && input[end + 1] == '\n';
    input.remove_prefix(end + (cr_lf ? 2 : 1));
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
