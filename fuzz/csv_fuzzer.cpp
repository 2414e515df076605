// libFuzzer target: arbitrary bytes as the input of --csv, handed over in
// pieces of sizes the input chooses, so that lines and fields are cut
// anywhere. An independent model reads the whole input a byte at a time: it
// splits it into lines (at LF, CR or CR LF, a byte-order mark first passed
// over, a line end within quotes the field's after the first line) and the
// lines into fields (quoted or not; at blanks or commas, or, after a header
// delimited by a comma, a semicolon or a tab, at that alone), reads a first
// line that names a column as a header, and says every row, message and the
// exit status.
// The first byte chooses the mode (odd: exact; with its second bit set: the
// other columns kept; with any of its three high bits set: crisp, by the
// method they choose, whose levels the model knows to a tolerance) and seeds
// the pieces' sizes.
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

constexpr std::array<std::string_view, 3> names = {"speed", "distance", "brake"};
constexpr std::array<double, 3> highest = {40, 1000, 10};

struct Mode {
  bool exact = false;
  bool crisp = false;
  model::Method method = model::Method::centroid;
  bool keep = false; // --keep-columns
};

struct Expected {
  model::Pieces out;
  std::string err;
  int status = 0;
};

// A rejected line's row, without its line end.
void reject(Expected &expected, std::size_t number, const std::string &why, Mode mode) {
  expected.out.text(mode.crisp ? ",,,rejected" : ",,,,rejected");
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
      return row + (exact ? ",outside" : ",off_grid");
    }
  }
  const double rule1 = model::rule_at(1, at[0], at[1], at[2], nullptr);
  const double rule2 = model::rule_at(2, at[0], at[1], at[2], nullptr);
  return row + degree_text(rule2 < rule1 ? rule1 : rule2) + ",ok";
}

// The row of a speed and a distance: the crisp level, or why there is none.
void crisp_row(Expected &expected, double s, double d, model::Method method) {
  expected.out.text(model::shortest_text(s) + "," + model::shortest_text(d) + ",");
  if (!(s >= 0 && s <= highest[0] && d >= 0 && d <= highest[1])) {
    expected.out.text(",outside");
    return;
  }
  const std::optional<double> level = model::crisp_level(model::strengths(s, d), method);
  if (!level) {
    expected.out.text(",no_rule");
    return;
  }
  expected.out.number(*level);
  expected.out.text(",ok");
}

// What the header said, once there was one.
struct Columns {
  bool mapped = false;
  std::vector<int> field_of; // for each column: the query's field, or -1
};

enum class Sep { blanks_or_comma, comma, semicolon, tab };

struct Run {
  Mode mode;
  std::size_t wanted; // the query's fields
  Columns columns;
  Sep sep = Sep::blanks_or_comma; // after the header
  bool refused = false;
};

bool is_number(std::string_view field) {
  const console::Reading reading = console::parse_number(field).reading;
  return reading == console::Reading::number || reading == console::Reading::out_of_range;
}

int name_of(std::string_view field) {
  while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) {
    field.remove_prefix(1);
  }
  while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) {
    field.remove_suffix(1);
  }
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

// One line split a byte at a time, with its faults in reading order: a field
// begun past the last one a row may have; a field of the query's that runs
// past 1024 bytes (the first of a delimited line, until a separator or a quote
// says it is one field, counted by its blank-separated parts); on a first
// line, a number once more fields than a query's have begun.
struct Splitter {
  Sep sep;
  bool first;                       // a first line, which may be a header
  std::size_t columns;              // the fields a row has
  const std::vector<int> *field_of; // null: column i is field i
  std::vector<std::string> fields;
  std::string raw_first; // the first field's bytes before any separator or quote
  bool in_field = false;
  bool after_sep = false;
  bool in_quotes = false;
  bool quote_after = false;
  bool any_sep = false;
  bool any_quote = false;
  std::size_t trailing = 0;
  std::size_t token = 0;
  std::size_t looked = 0;
  bool may_be_header;
  std::vector<int> name_at;
  // With --keep-columns: each column's text, if it is one of the others (on
  // a first line, every column): as it stands, blanks around it included, but
  // for a quoted one, what its quotes hold; and the blanks before a field.
  bool keep = false;
  std::vector<std::string> kept;
  std::string blanks;
  enum class Fault { none, too_many, too_long } fault = Fault::none;
  int faulty = 0; // the query's field that ran too long

  Splitter(Sep s, bool first_line, std::size_t row_columns, const std::vector<int> *mapping)
      : sep(s), first(first_line), columns(row_columns), field_of(mapping),
        may_be_header(first_line) {}

  bool delimited() const { return sep != Sep::blanks_or_comma; }
  bool is_sep(char c) const {
    return c == (sep == Sep::semicolon ? ';' : sep == Sep::tab ? '\t' : ',');
  }
  bool is_blank(char c) const { return c == ' ' || (c == '\t' && sep != Sep::tab); }
  int slot(std::size_t column) const {
    if (may_be_header) {
      return column < 3 ? static_cast<int>(column) : -1;
    }
    return field_of != nullptr ? (*field_of)[column] : static_cast<int>(column);
  }
  bool counted_by_parts() const {
    return delimited() && fields.size() == 1 && !any_sep && !any_quote;
  }

  void look() {
    if (!may_be_header || looked == fields.size()) {
      return;
    }
    const std::string &text = fields.back();
    looked = fields.size();
    if (is_number(text)) {
      may_be_header = false;
      if (fields.size() > columns) {
        fault = Fault::too_many;
      }
      return;
    }
    name_at.push_back(text.size() > console::max_number_length ? -1 : name_of(text));
  }
  bool begin() {
    look();
    if (fault != Fault::none) {
      return false;
    }
    if (fields.size() == (may_be_header ? console::max_columns : columns)) {
      fault = Fault::too_many;
      return false;
    }
    fields.emplace_back();
    kept.push_back(is_kept(fields.size() - 1) ? blanks : "");
    blanks.clear();
    trailing = 0;
    token = 0;
    return true;
  }
  bool is_kept(std::size_t column) const { return keep && (first || slot(column) < 0); }
  void add(char c, bool blank) {
    fields.back() += c;
    if (is_kept(fields.size() - 1)) {
      kept.back() += c;
    }
    if (counted_by_parts() && raw_first.size() < 4 * (console::max_number_length + 1)) {
      raw_first += c;
    }
    trailing = blank ? trailing + 1 : 0;
    token = blank ? 0 : token + 1;
    const int field = slot(fields.size() - 1);
    const std::size_t length = counted_by_parts() ? token : fields.back().size() - trailing;
    if (field >= 0 && field < 3 && length > console::max_number_length) {
      fault = Fault::too_long;
      faulty = field;
    }
  }
  void end_field() {
    fields.back().resize(fields.back().size() - trailing);
    trailing = 0;
  }
  // Within quotes: true when the byte was the field's (or its closing quote's).
  bool take_quoted(char c) {
    if (!quote_after) {
      if (c == '"') {
        quote_after = true;
      } else {
        add(c, false);
      }
      return true;
    }
    quote_after = false;
    if (c == '"') {
      add(c, false);
      return true;
    }
    in_quotes = false; // the byte is read again outside them
    return false;
  }
  void take_blank(char c) {
    if (!delimited()) {
      in_field = false;
    } else if (in_field) {
      add(c, true);
    } else if (keep) {
      blanks += c;
    }
  }
  void take_sep() {
    if (delimited()) {
      if (!in_field && !begin()) {
        return;
      }
      end_field();
      const int field = slot(fields.size() - 1);
      if (counted_by_parts() && field >= 0 && field < 3 &&
          fields.back().size() > console::max_number_length) {
        fault = Fault::too_long;
        faulty = field;
        return;
      }
    } else if (!in_field && (fields.empty() || after_sep) && !begin()) {
      return;
    }
    any_sep = true;
    in_field = false;
    after_sep = true;
  }
  bool open() {
    if (!begin()) {
      return false;
    }
    in_field = true;
    after_sep = false;
    return true;
  }
  void take(char c) {
    if (fault != Fault::none || (in_quotes && take_quoted(c))) {
      return;
    }
    if (is_blank(c)) {
      take_blank(c);
    } else if (is_sep(c)) {
      take_sep();
    } else if (c == '"' && !in_field) {
      if (open()) {
        in_quotes = true;
        any_quote = true;
        kept.back().clear(); // the blanks before a quote are no part of the field
      }
    } else if (in_field || open()) {
      add(c, false);
    }
  }
  // The line's end; a delimited line of blank-separated values is split again.
  void end() {
    if (fault != Fault::none) {
      return;
    }
    in_quotes = false;
    quote_after = false;
    if (in_field) {
      end_field();
    }
    in_field = false;
    if (after_sep) {
      after_sep = false;
      if (!begin()) {
        return;
      }
    }
    look();
    if (delimited() && field_of != nullptr && !any_sep && !any_quote && fields.size() == 1 &&
        fault == Fault::none && raw_first.size() < 4 * (console::max_number_length + 1) &&
        raw_first.find_first_of(" \t") != std::string::npos) {
      Splitter again(Sep::blanks_or_comma, false, columns, field_of);
      again.keep = keep;
      for (const char c : raw_first) {
        again.take(c);
      }
      again.end();
      *this = again;
    }
  }
  bool names_a_column(std::size_t wanted) const {
    return may_be_header && std::any_of(name_at.begin(), name_at.end(), [&](int n) {
             return n >= 0 && static_cast<std::size_t>(n) < wanted;
           });
  }
};

void refuse(Expected &expected, Run &run, std::size_t number, const std::string &why) {
  expected.err += "fuzzy_brake: line " + std::to_string(number) + ": " + why + "\n";
  expected.status = 1;
  run.refused = true;
}

// A first line of names: each of the query's once, any others skipped.
void take_header(Expected &expected, Run &run, std::size_t number,
                 const std::vector<std::string> &fields) {
  std::array<int, 3> seen{};
  run.columns.field_of.clear();
  for (const std::string &field : fields) {
    int name = field.size() > console::max_number_length ? -1 : name_of(field);
    if (name >= static_cast<int>(run.wanted)) {
      name = -1;
    }
    if (name >= 0 && seen[static_cast<std::size_t>(name)]++ > 0) {
      refuse(expected, run, number,
             "the header names " + std::string(names[static_cast<std::size_t>(name)]) + " twice" +
                 needs(run.wanted) + ", once each");
      return;
    }
    run.columns.field_of.push_back(name);
  }
  for (std::size_t i = 0; i < run.wanted; ++i) {
    if (seen[i] == 0) {
      refuse(expected, run, number,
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

std::size_t row_columns(const Run &run) {
  return run.columns.mapped ? run.columns.field_of.size() : run.wanted;
}

Splitter line_splitter(const Run &run, Sep sep, bool first) {
  Splitter line{sep, first, row_columns(run), run.columns.mapped ? &run.columns.field_of : nullptr};
  line.keep = run.mode.keep;
  return line;
}

// A field as a CSV writer writes it: quoted where a reader would split or
// trim it.
std::string csv_field(const std::string &text) {
  const bool quoted = text.find_first_of(",\"\r\n") != std::string::npos ||
                      (!text.empty() && (text.front() == ' ' || text.front() == '\t' ||
                                         text.back() == ' ' || text.back() == '\t'));
  if (!quoted) {
    return text;
  }
  std::string written = "\"";
  for (const char c : text) {
    written += c == '"' ? "\"\"" : std::string(1, c);
  }
  return written + "\"";
}

// After a row's own columns: with --keep-columns, the line's other columns,
// as far as it was read; then its line end.
void end_row(Expected &expected, const Run &run, const Splitter &line) {
  if (run.mode.keep && run.columns.mapped) {
    for (std::size_t column = 0; column < run.columns.field_of.size(); ++column) {
      if (run.columns.field_of[column] < 0) {
        expected.out.text("," + csv_field(column < line.kept.size() ? line.kept[column] : ""));
      }
    }
  }
  expected.out.text("\n");
}

bool same_letters(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// The header row; with --keep-columns and a header, the other columns' names
// after the answer's own, one that an answer's column takes as input_NAME.
void header_row(Expected &expected, const Run &run, const Splitter *header) {
  const std::vector<std::string> own =
      run.mode.crisp
          ? std::vector<std::string>{"speed", "distance", "brake", "status"}
          : std::vector<std::string>{"speed", "distance", "brake", "total_mui", "status"};
  std::string row;
  for (const std::string &name : own) {
    row += (row.empty() ? "" : ",") + name;
  }
  if (header != nullptr && run.columns.mapped) {
    for (std::size_t column = 0; column < run.columns.field_of.size(); ++column) {
      if (run.columns.field_of[column] >= 0) {
        continue;
      }
      const std::string &name = header->kept[column];
      const bool taken = std::any_of(own.begin(), own.end(),
                                     [&](const std::string &o) { return same_letters(o, name); });
      row += "," + std::string(taken ? "input_" : "") + csv_field(name);
    }
  }
  expected.out.text(row + "\n");
}

void reject_row(Expected &expected, const Run &run, const Splitter &line, std::size_t number,
                const std::string &why) {
  reject(expected, number, why, run.mode);
  end_row(expected, run, line);
}

// A value of a semicolon-separated line may be written with a decimal comma.
std::string with_point(Sep sep, const std::string &text) {
  if (sep != Sep::semicolon || text.find('.') != std::string::npos ||
      std::count(text.begin(), text.end(), ',') != 1 || text.size() > console::max_number_length) {
    return text;
  }
  std::string read = text;
  std::replace(read.begin(), read.end(), ',', '.');
  return read;
}

// What a whole line says: a fault, nothing, the header, a row.
// A faulty line: a header refused, or its rejected row.
void model_fault(Expected &expected, Run &run, std::size_t number, const Splitter &line) {
  const bool header = line.first && line.names_a_column(run.wanted);
  if (header && run.mode.keep) {
    header_row(expected, run, nullptr);
  }
  if (line.fault == Splitter::Fault::too_many) {
    if (header) {
      refuse(expected, run, number, "the header has more than 256 columns");
    } else {
      reject_row(expected, run, line, number,
                 "more than " + std::to_string(row_columns(run)) + " fields" + row_needs(run));
    }
    return;
  }
  const auto field = static_cast<std::size_t>(line.faulty);
  reject_row(expected, run, line, number,
             model::rejected_value(names[field], line.fields.back(), console::Reading::too_long));
}

// A whole line of queries' row: its values, or why it has none.
void model_row(Expected &expected, const Run &run, std::size_t number, const Splitter &line) {
  const std::vector<std::string> &fields = line.fields;
  const std::size_t columns = row_columns(run);
  if (fields.size() != columns) {
    reject_row(expected, run, line, number,
               (fields.size() > columns ? "more than " + std::to_string(columns) + " fields"
                                        : "only " + std::to_string(fields.size()) +
                                              (fields.size() == 1 ? " field" : " fields")) +
                   row_needs(run));
    return;
  }
  std::array<std::string, 3> by_field{};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const int field = run.columns.mapped ? run.columns.field_of[i] : static_cast<int>(i);
    if (field >= 0) {
      by_field[static_cast<std::size_t>(field)] = fields[i];
    }
  }
  std::array<double, 3> values{};
  for (std::size_t i = 0; i < run.wanted; ++i) {
    const console::ParsedNumber parsed = console::parse_number(with_point(line.sep, by_field[i]));
    if (parsed.reading != console::Reading::number) {
      reject_row(expected, run, line, number,
                 model::rejected_value(names[i], by_field[i], parsed.reading));
      return;
    }
    values[i] = parsed.value;
  }
  if (run.mode.crisp) {
    crisp_row(expected, values[0], values[1], run.mode.method);
  } else {
    expected.out.text(answer(values, run.mode.exact));
  }
  end_row(expected, run, line);
}

// What a whole line says: a fault, nothing, the header, a row.
void model_line(Expected &expected, Run &run, std::size_t number, const Splitter &line) {
  if (line.first && !line.fields.empty() && run.mode.keep && !line.names_a_column(run.wanted)) {
    header_row(expected, run, nullptr); // a first line of queries: the header first
  }
  if (line.fault != Splitter::Fault::none) {
    model_fault(expected, run, number, line);
  } else if (line.first && line.names_a_column(run.wanted)) {
    take_header(expected, run, number, line.fields);
    run.sep = line.sep;
    if (run.mode.keep) {
      header_row(expected, run, &line);
    }
  } else if (!line.fields.empty()) {
    model_row(expected, run, number, line);
  }
}

// The first line's separator: the first of a comma, a semicolon and a tab by
// which it names a column, else blanks or a comma.
Sep first_line_sep(const Run &run, std::string_view text) {
  for (const Sep sep : {Sep::comma, Sep::semicolon, Sep::tab}) {
    Splitter trial = line_splitter(run, sep, true);
    for (const char c : text) {
      trial.take(c);
    }
    trial.end();
    if (trial.names_a_column(run.wanted)) {
      return sep;
    }
  }
  return Sep::blanks_or_comma;
}

// The next line of the input from `at`, split, and `at` moved to its line
// end. A first line ends at its first line end, whatever its quotes.
Splitter next_line(const Run &run, std::string_view input, std::size_t &at, bool first) {
  if (first) {
    const std::size_t end = std::min(input.find_first_of("\r\n", at), input.size());
    const std::string_view text = input.substr(at, end - at);
    Splitter line = line_splitter(run, first_line_sep(run, text), true);
    for (const char c : text) {
      line.take(c);
    }
    at = end;
    return line;
  }
  Splitter line = line_splitter(run, run.columns.mapped ? run.sep : Sep::blanks_or_comma, false);
  for (; at < input.size(); ++at) {
    const char c = input[at];
    const bool held = line.in_quotes && !line.quote_after && line.fault == Splitter::Fault::none;
    if ((c == '\n' || c == '\r') && !held) {
      break;
    }
    line.take(c);
  }
  return line;
}

Expected model_run(std::string_view input, Mode mode) {
  Expected expected;
  if (input.starts_with("\xef\xbb\xbf")) {
    input.remove_prefix(3);
  }
  Run run{mode, mode.crisp ? std::size_t{2} : std::size_t{3}};
  if (!mode.keep) {
    header_row(expected, run, nullptr);
  }
  std::size_t number = 1;
  bool first = true; // no line with a field yet
  std::size_t at = 0;
  while (at < input.size() && !run.refused) {
    Splitter line = next_line(run, input, at, first);
    line.end();
    model_line(expected, run, number++, line);
    first = first && line.fields.empty() && line.fault == Splitter::Fault::none;
    if (at < input.size()) {
      const bool cr_lf = input[at] == '\r' && at + 1 < input.size() && input[at + 1] == '\n';
      at += cr_lf ? 2 : 1;
    }
  }
  if (mode.keep && first) {
    header_row(expected, run, nullptr); // no line with a field at all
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
                  static_cast<model::Method>((crisp_bits + 4U) % 5U), (data[0] & 2U) != 0};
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
      console::answer_csv_lines(&tables, {in, out, err},
                                {.exact = mode.exact && !mode.crisp,
                                 .crisp = mode.crisp,
                                 .method = methods[static_cast<std::size_t>(mode.method)],
                                 .keep_columns = mode.keep});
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
