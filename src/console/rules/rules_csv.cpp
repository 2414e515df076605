/*
 * Answers lines of values from standard input with comma-separated rows. run_rules_csv settles the
 * columns, writes the header and reads chunks; take_chunk cuts these into lines, and take_line
 * tries the first as a header and hands the others to take_query, which fills the values that
 * answer checks, evaluates and writes. One CsvState carries all of this, and rows gather in its
 * `out` until flush sends them. A rejected line costs a diagnostic and an empty row; an incomplete
 * header, refused memory or a failed write ends the run.
 */
#include "console/rules/rules_csv.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "console/exit_status.hpp"
#include "console/input/number_token.hpp"
#include "console/output/diagnostic.hpp"
#include "console/output/number_text.hpp"
#include "console/output/rejected_value.hpp"
#include "console/same_letters.hpp"

namespace console {
namespace {

// A line longer than this is rejected whole; a query is a few numbers.
constexpr std::size_t longest_line = std::size_t{1} << 16;
// The largest std::size_t, which no index of a value reaches, so a column's entry can be an index
// or this mark.
constexpr std::size_t skipped = static_cast<std::size_t>(-1);

// The first is used when no delimited header is found. The other three are chosen by take_header
// and split at exactly one byte, with quotes respected.
enum class FieldSeparator { blanks_or_comma, comma, semicolon, tab };

struct CrispColumn {
  std::size_t output;
  std::optional<fuzzy_brake::RuleMethod> method;
};

// The state of one run, its buffers reused from line to line. The entries of `fields` are views
// into the line being read, not copies, so they hold only until that line is cleared.
struct CsvState {
  LoadedRules &rules;
  const RuleMethods *crisp; // null: degrees
  const ConsoleStreams &streams;
  std::size_t wanted; // values a query has: the inputs, and for degrees the outputs
  bool full_precision;
  bool mapped = false; // a header named the columns
  bool memory_refused = false;
  bool any_rejected = false;
  bool write_failed = false;
  FieldSeparator separator = FieldSeparator::blanks_or_comma;
  // With inputs speed and distance, the header "distance,note,speed" gives 1, skipped, 0.
  std::vector<std::size_t> columns{}; // for each column of a row: the value it holds, or skipped
  std::vector<std::string_view> fields{};
  // Inputs first, then outputs, both in declaration order: the numbering that value_name and
  // named_value use. For crisp values the output part stays 0 and is not read.
  std::vector<double> values{};
  // Crisp, each column of values: an output and a method; each output's own
  // where none, or, with every method asked for, those its terms take.
  std::vector<CrispColumn> crisp_columns{};
  std::vector<std::optional<double>> results{}; // one for each output, or each crisp column
  std::vector<double> degrees{};
  std::string out{};
  // Counts blank lines and the header too, so diagnostics give the position in the input.
  std::size_t line_number = 0;
  std::array<char, max_number_length + 1> decimal{};
};

// One numbering covers both groups: with two inputs, 0 and 1 are the inputs and 2 is the first
// output.
std::string_view value_name(const CsvState &s, std::size_t i) {
  const LoadedRules &r = s.rules;
  return i < r.input_variables.size()
             ? std::string_view(r.input_variables[i].name)
             : std::string_view(r.output_variables[i - r.input_variables.size()].variable.name);
}

bool is_blank(char c) noexcept { return c == ' ' || c == '\t'; }

// A carriage return is dropped only at the back, so lines ending in CR LF read like the others.
// Blanks inside the quotes survive one call: after split_at, the field `" 1 "` is ` 1 `, and the
// second trim in take_query makes it `1`.
std::string_view trimmed(std::string_view field) noexcept {
  while (!field.empty() && is_blank(field.front())) {
    field.remove_prefix(1);
  }
  while (!field.empty() && (is_blank(field.back()) || field.back() == '\r')) {
    field.remove_suffix(1);
  }
  // A lone quote is both first and last; without the size test, size() - 2 would wrap round.
  if (field.size() >= 2 && field.front() == '"' && field.back() == '"') {
    field = field.substr(1, field.size() - 2);
  }
  return field;
}

// Blank-separated values, or comma-separated, or both: "1 2", "1,2", "1, 2";
// a comma with no field before or after it stands for an empty field.
void split_at_blanks(std::string_view line, std::vector<std::string_view> &fields) {
  std::size_t at = 0;
  bool after_comma = false;
  const auto is_gap = [](char c) { return is_blank(c) || c == '\r'; };
  while (at < line.size()) {
    if (is_gap(line[at])) {
      ++at;
    } else if (line[at] == ',') {
      // In "1,,2" the first comma only sets after_comma; the second finds it set and adds the
      // empty field, giving three. A leading comma finds no fields yet and adds one as well.
      if (after_comma || fields.empty()) {
        fields.emplace_back();
      }
      after_comma = true;
      ++at;
    } else {
      const std::size_t start = at;
      while (at < line.size() && !is_gap(line[at]) && line[at] != ',') {
        ++at;
      }
      fields.push_back(line.substr(start, at - start));
      after_comma = false;
    }
  }
  // "1," ends with the flag still set and gets its empty second field here, so the gap shows in
  // the count instead of vanishing.
  if (after_comma) {
    fields.emplace_back();
  }
}

// Fields between one separator byte; a quoted field keeps its separators.
void split_at(char separator, std::string_view line, std::vector<std::string_view> &fields) {
  std::size_t start = 0;
  bool quoted = false;
  // `at` runs one past the last byte so that the final field is pushed by the same branch as the
  // others, which also gives "a;" its empty second field.
  for (std::size_t at = 0; at <= line.size(); ++at) {
    if (at < line.size() && line[at] == '"') {
      // Separators count only outside quotes: `"a;b";c` is two fields at semicolons, and trimmed
      // then takes the quotes off. A quote left open holds the rest of the line in one field.
      quoted = !quoted;
    } else if (at == line.size() || (line[at] == separator && !quoted)) {
      fields.push_back(trimmed(line.substr(start, at - start)));
      start = at + 1;
    }
  }
}

void split(const CsvState &s, std::string_view line, std::vector<std::string_view> &fields) {
  // Clearing keeps the vector's capacity, so most lines need no new memory for their fields.
  fields.clear();
  switch (s.separator) {
  case FieldSeparator::blanks_or_comma:
    split_at_blanks(line, fields);
    return;
  case FieldSeparator::comma:
    split_at(',', line, fields);
    return;
  case FieldSeparator::semicolon:
    split_at(';', line, fields);
    return;
  case FieldSeparator::tab:
    split_at('\t', line, fields);
    return;
  }
}

// The value a header's field names: an input, or for degrees an output.
std::size_t named_value(const CsvState &s, std::string_view field) {
  // `wanted` bounds the search: for crisp values it covers the inputs only, so a column named
  // after an output is skipped instead of read.
  for (std::size_t i = 0; i < s.wanted; ++i) {
    if (same_letters(trimmed(field), value_name(s, i))) {
      return i;
    }
  }
  return skipped;
}

void put(CsvState &s, std::string_view text) { s.out.append(text); }

void put_number(CsvState &s, double value) {
  std::array<char, longest_exact_number_text> text{};
  // Both writers return the end of their text, so the append below takes just that range and no
  // terminator is needed.
  char *end = s.full_precision ? put_exact_number_text(text.data(), value)
                               : put_number_text(text.data(), value);
  s.out.append(text.data(), end);
}

bool flush(CsvState &s) {
  // A failure is remembered: later calls return false at once and write nothing more. The buffer
  // is emptied after a failed write too, so its rows are not sent twice.
  if (s.write_failed) {
    return false;
  }
  if (!s.out.empty() && !write_out(s.streams, s.out)) {
    s.write_failed = true;
  }
  s.out.clear();
  return !s.write_failed;
}

// The columns here must agree with those of write_answer and write_rejected_row. For degrees,
// inputs a and b with one output c give "a,b,c,total_mui,status"; with outputs c and d it is
// "a,b,c,c_mui,d,d_mui,status".
void write_header(CsvState &s) {
  const LoadedRules &r = s.rules;
  for (const fuzzy_brake::RuleBaseVariable &v : r.input_variables) {
    put(s, v.name);
    put(s, ",");
  }
  const std::size_t outputs = r.output_variables.size();
  if (s.crisp == nullptr) {
    for (const fuzzy_brake::RuleBaseOutput &o : r.output_variables) {
      put(s, o.variable.name);
      put(s, outputs > 1 ? "," + o.variable.name + "_mui," : ",");
    }
  }
  // With every method, one output's columns are the methods' names, as the
  // built-in rule base's are; several outputs' are output_method.
  for (const CrispColumn &c : s.crisp_columns) {
    const fuzzy_brake::RuleBaseOutput &o = r.output_variables[c.output];
    if (!s.crisp->named_each || outputs > 1) {
      put(s, o.variable.name);
    }
    if (s.crisp->named_each) {
      put(s, outputs > 1 ? "_" : "");
      put(s, method_name(c.method.value_or(o.method)));
    }
    put(s, ",");
  }
  put(s, s.crisp == nullptr && outputs == 1 ? "total_mui,status\n" : "status\n");
}

// A rejected line's row: every field empty.
void write_rejected_row(CsvState &s) {
  const LoadedRules &r = s.rules;
  // One comma for each column before the status: two inputs and one output, for degrees, give
  // ",,,,rejected".
  s.out.append(r.input_variables.size() +
                   (s.crisp == nullptr ? 2 * r.output_variables.size() : s.crisp_columns.size()),
               ',');
  put(s, "rejected\n");
  s.any_rejected = true;
}

// A diagnostic for the line, whose row is then written empty.
Diagnostic line_diagnostic(const CsvState &s) noexcept {
  Diagnostic line = start_diagnostic();
  append(line, "line ");
  append_number(line, s.line_number);
  append(line, ": ");
  return line;
}

// The diagnostic goes out now while the row waits in the buffer, so the two streams may not keep
// step with each other.
void reject(CsvState &s, Diagnostic &line) {
  write_diagnostic(s.streams.err, line);
  write_rejected_row(s);
}

// A field as a number, a decimal comma read as a point after a semicolon header.
ParsedNumber field_number(CsvState &s, std::string_view field) {
  // Only a field with one comma and no point is changed: "1,5" is read as 1.5, while "1,2,3" and
  // "1,234.5" go to parse_number as they stand. The length test keeps the copy within `decimal`.
  if (s.separator == FieldSeparator::semicolon && field.size() <= max_number_length &&
      std::count(field.begin(), field.end(), ',') == 1 &&
      field.find('.') == std::string_view::npos) {
    std::replace_copy(field.begin(), field.end(), s.decimal.begin(), ',', '.');
    return parse_number(std::string_view(s.decimal.data(), field.size()));
  }
  return parse_number(field);
}

// `inside` tells whether the values were accepted. When false, the inputs are still written, but
// the result columns stay empty and the status is outside.
void write_answer(CsvState &s, bool inside) {
  const std::size_t inputs = s.rules.input_variables.size();
  for (std::size_t i = 0; i < inputs; ++i) {
    put_number(s, s.values[i]);
    put(s, ",");
  }
  if (s.crisp == nullptr) {
    for (std::size_t o = 0; o < s.rules.output_variables.size(); ++o) {
      put_number(s, s.values[inputs + o]);
      put(s, ",");
      if (inside) {
        // For degrees, evaluate has set each result by the time `inside` is passed as true, so the
        // dereference holds.
        put_number(s, *s.results[o]);
      }
      put(s, ",");
    }
    put(s, inside ? "ok\n" : "outside\n");
    return;
  }
  bool all = true;
  for (const std::optional<double> &result : s.results) {
    if (inside && result) {
      put_number(s, *result);
    }
    all = all && result.has_value();
    put(s, ",");
  }
  // One column without a value is enough for no_rule, though the other columns keep theirs;
  // outside takes precedence over both.
  put(s, !inside ? "outside\n" : all ? "ok\n" : "no_rule\n");
}

bool values_accepted(const CsvState &s) noexcept {
  const LoadedRules &r = s.rules;
  const std::size_t inputs = r.input_variables.size();
  for (std::size_t i = 0; i < inputs; ++i) {
    if (!fuzzy_brake::rule_base_accepts(r.input_variables[i], s.values[i])) {
      return false;
    }
  }
  // The crisp test sits in the loop's condition: a crisp query gives no output values, so there
  // are none to check.
  for (std::size_t o = 0; o < r.output_variables.size() && s.crisp == nullptr; ++o) {
    if (!fuzzy_brake::rule_base_accepts(r.output_variables[o].variable, s.values[inputs + o])) {
      return false;
    }
  }
  return true;
}

// Every value of the query, answered; false where an output's set found no
// memory.
bool evaluate(CsvState &s) {
  // The two paths take their inputs from different places: the degrees call reads them straight
  // from s.values, while the crisp path first copies them to r.inputs, where evaluate_strengths
  // looks.
  LoadedRules &r = s.rules;
  const std::size_t inputs = r.input_variables.size();
  const std::span<const double> values(s.values);
  if (s.crisp == nullptr) {
    if (!fuzzy_brake::rule_base_degrees(*r.rule_base, *r.workspace, values.first(inputs),
                                        values.subspan(inputs), s.degrees)) {
      return false;
    }
    std::copy(s.degrees.begin(), s.degrees.end(), s.results.begin());
    return true;
  }
  std::copy_n(s.values.begin(), inputs, r.inputs.begin());
  if (!evaluate_strengths(r)) {
    return false;
  }
  // The strengths are worked out once above and serve all the crisp columns, whichever output or
  // method they belong to.
  for (std::size_t k = 0; k < s.crisp_columns.size(); ++k) {
    if (!crisp_value(r, s.crisp_columns[k].output, s.crisp_columns[k].method, s.results[k])) {
      return false;
    }
  }
  return true;
}

void answer(CsvState &s) {
  // Cleared first so that no result of an earlier line can show up in this row.
  for (std::optional<double> &result : s.results) {
    result.reset();
  }
  const bool inside = values_accepted(s);
  // The values are accepted: only refused memory fails the evaluation.
  if (inside && !evaluate(s)) {
    // No row is written for this line. take_line turns the flag into a stop, and run_rules_csv
    // reports it after sending the earlier rows.
    s.memory_refused = true;
    return;
  }
  write_answer(s, inside);
}

void take_query(CsvState &s, std::string_view line) {
  split(s, line, s.fields);
  if (s.fields.empty()) {
    return; // a blank line is no query
  }
  // Under a header, a row needs as many fields as the header has, skipped columns included;
  // without one, it needs a field for each wanted value.
  const std::size_t count = s.mapped ? s.columns.size() : s.wanted;
  if (s.fields.size() != count) {
    Diagnostic message = line_diagnostic(s);
    append(message, s.fields.size() < count ? "only " : "");
    append_number(message, s.fields.size());
    append(message, s.fields.size() == 1 ? " field; a query has " : " fields; a query has ");
    append_number(message, count);
    reject(s, message);
    return;
  }
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t value = s.mapped ? s.columns[k] : k;
    // A skipped column's text is not parsed, so it may hold words or be empty.
    if (value == skipped) {
      continue;
    }
    const std::string_view field = trimmed(s.fields[k]);
    const ParsedNumber parsed = field_number(s, field);
    // The first bad field rejects the line. Values it has already overwritten are not restored: a
    // later query sets all the wanted ones before answer reads them.
    if (parsed.reading != Reading::number) {
      Diagnostic message = line_diagnostic(s);
      append_rejected_value(message, value_name(s, value), field, parsed.reading);
      reject(s, message);
      return;
    }
    s.values[value] = parsed.value;
  }
  answer(s);
}

bool looks_numeric(std::string_view field) {
  return parse_number(trimmed(field)).reading == Reading::number;
}

// The first line: a header if a field names a value and none is a number,
// its separator the one by which it splits into names.
bool take_header(CsvState &s, std::string_view line) {
  constexpr std::array<FieldSeparator, 3> delimited{FieldSeparator::comma,
                                                    FieldSeparator::semicolon, FieldSeparator::tab};
  // Keeps the first separator that yields more than one field, a known name among them and no
  // number. "speed;distance" is a single unknown field at commas, so the semicolon wins. If none
  // fits, blanks_or_comma remains, which covers a header separated by blanks or made of one name.
  for (const FieldSeparator separator : delimited) {
    s.separator = separator;
    split(s, line, s.fields);
    const bool names = std::any_of(s.fields.begin(), s.fields.end(), [&](std::string_view f) {
      return named_value(s, f) != skipped;
    });
    const bool numbers = std::any_of(s.fields.begin(), s.fields.end(), looks_numeric);
    if (names && !numbers && s.fields.size() > 1) {
      break;
    }
    s.separator = FieldSeparator::blanks_or_comma;
  }
  // Split once more, because `fields` may still hold the pieces from the last separator tried
  // instead of the one kept.
  split(s, line, s.fields);
  const bool names = std::any_of(s.fields.begin(), s.fields.end(),
                                 [&](std::string_view f) { return named_value(s, f) != skipped; });
  const bool numbers = std::any_of(s.fields.begin(), s.fields.end(), looks_numeric);
  // Returning false lets take_line answer the same line as a query, so input without a header
  // loses no line. One number among the fields is enough to decide this.
  if (!names || numbers) {
    s.separator = FieldSeparator::blanks_or_comma;
    return false;
  }
  s.columns.clear();
  for (const std::string_view field : s.fields) {
    const std::size_t value = named_value(s, field);
    // A name given twice keeps its first column: "speed,distance,speed" becomes 0, 1, skipped.
    const bool repeated =
        value != skipped && std::find(s.columns.begin(), s.columns.end(), value) != s.columns.end();
    s.columns.push_back(repeated ? skipped : value);
  }
  s.mapped = true;
  return true;
}

// The header's missing column, if it lacks one.
std::optional<std::size_t> missing_column(const CsvState &s) {
  // Looks through the wanted values in order, so the diagnostic names the first one missing. A
  // complete result here is what lets take_query count on each wanted value being filled.
  for (std::size_t i = 0; i < s.wanted; ++i) {
    if (std::find(s.columns.begin(), s.columns.end(), i) == s.columns.end()) {
      return i;
    }
  }
  return std::nullopt;
}

std::string needed_names(const CsvState &s) {
  std::string text;
  for (std::size_t i = 0; i < s.wanted; ++i) {
    // Joins names as "a", "a and b" or "a, b and c".
    text += (i == 0 ? "" : i + 1 == s.wanted ? " and " : ", ") + std::string(value_name(s, i));
  }
  return text;
}

enum class LineStatus { go_on, stop };

LineStatus take_line(CsvState &s, std::string_view line, bool overlong) {
  ++s.line_number;
  // Tested before the header, so an overlong first line is rejected and the second line is not
  // tried as a header in its place.
  if (overlong) {
    Diagnostic message = line_diagnostic(s);
    append(message, "longer than ");
    // Shifting by 10 turns bytes into KiB: 65536 is written as 64.
    append_number(message, longest_line >> 10);
    append(message, " KiB");
    reject(s, message);
    return LineStatus::go_on;
  }
  if (s.line_number == 1 && take_header(s, line)) {
    if (const std::optional<std::size_t> missing = missing_column(s)) {
      Diagnostic d = start_diagnostic();
      append(d, "line 1: the header names no ");
      append(d, value_name(s, *missing));
      append(d, " column; it needs ");
      append(d, needed_names(s));
      write_diagnostic(s.streams.err, d);
      // Nothing can be answered without the column, so reading stops, and this flag makes the exit
      // status a fault.
      s.any_rejected = true;
      return LineStatus::stop;
    }
    return LineStatus::go_on;
  }
  take_query(s, line);
  return s.memory_refused ? LineStatus::stop : LineStatus::go_on;
}

// The bytes of standard input, line by line: a line longer than longest_line
// is taken as overlong, its bytes beyond passed over.
struct LineReader {
  std::string line;
  bool overlong = false;
  bool stopped = false;
};

// Takes a chunk of input; false when a write failed.
bool take_chunk(CsvState &s, LineReader &reader, std::string_view bytes) {
  while (!bytes.empty() && !reader.stopped) {
    const std::size_t end = bytes.find('\n');
    // Without a line end, find returns npos and substr takes all that is left, so a line may build
    // up over several chunks.
    const std::string_view part = bytes.substr(0, end);
    // Tested before appending, so the kept text stays within longest_line. Once set, `overlong`
    // also keeps a later, shorter part of the same line from being added.
    if (reader.line.size() + part.size() > longest_line) {
      reader.overlong = true;
    } else if (!reader.overlong) {
      reader.line.append(part);
    }
    if (end == std::string_view::npos) {
      return true;
    }
    bytes.remove_prefix(end + 1);
    reader.stopped = take_line(s, reader.line, reader.overlong) == LineStatus::stop;
    reader.line.clear();
    reader.overlong = false;
    // Tested between lines, so only whole rows are sent, in batches of at least 64 KiB;
    // run_rules_csv sends the remainder.
    if (s.out.size() >= (std::size_t{1} << 16) && !flush(s)) {
      return false;
    }
  }
  return true;
}

} // namespace

int run_rules_csv(LoadedRules &rules, const RuleMethods *crisp, bool full_precision,
                  const ConsoleStreams &streams) {
  std::streambuf *input = streams.in.rdbuf();
  if (input == nullptr) {
    report(streams, "cannot read standard input: ", error_text(EBADF));
    return exit_fault;
  }
  const std::size_t inputs = rules.input_variables.size();
  const std::size_t outputs = rules.output_variables.size();
  CsvState s{.rules = rules,
             .crisp = crisp,
             .streams = streams,
             .wanted = inputs + (crisp == nullptr ? outputs : 0),
             .full_precision = full_precision};
  s.values.assign(inputs + outputs, 0.0);
  s.degrees.assign(outputs, 0.0);
  // Built before write_header and before the results are sized, since both go by this list.
  for (std::size_t o = 0; o < outputs && crisp != nullptr; ++o) {
    for (const std::optional<fuzzy_brake::RuleMethod> &m : crisp->methods) {
      if (takes_method(rules.output_variables[o], m)) {
        s.crisp_columns.push_back({o, m});
      }
    }
  }
  s.results.assign(crisp == nullptr ? outputs : s.crisp_columns.size(), std::nullopt);
  s.fields.reserve(64);
  s.out.reserve(std::size_t{1} << 17);
  write_header(s);
  LineReader reader;
  reader.line.reserve(longest_line);
  std::vector<char> chunk(std::size_t{1} << 16);
  int read_error = 0;
  while (!reader.stopped) {
    // errno is cleared before the read and copied straight after, as later calls may change it.
    // The copy is used only if ferror reports a failure, because plain end of input also returns
    // no bytes.
    errno = 0;
    const std::streamsize got =
        input->sgetn(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    read_error = errno;
    if (got <= 0) {
      break;
    }
    if (!take_chunk(s, reader, std::string_view(chunk.data(), static_cast<std::size_t>(got)))) {
      return exit_fault;
    }
  }
  // The last line may lack a line end and is still taken. The returned status is not needed here:
  // the flags in `s` record what went wrong.
  if (!reader.stopped && (!reader.line.empty() || reader.overlong)) {
    take_line(s, reader.line, reader.overlong);
  }
  // Sent before a status is chosen, so rows already answered go out even where memory or reading
  // failed later.
  if (!flush(s)) {
    return exit_fault;
  }
  if (s.memory_refused) {
    Diagnostic d = line_diagnostic(s);
    append(d, "out of memory for the answer's output set");
    write_diagnostic(streams.err, d);
    return exit_no_memory;
  }
  if (streams.in_file != nullptr && std::ferror(streams.in_file) != 0) {
    report(streams, "cannot read standard input: ", error_text(read_error));
    return exit_fault;
  }
  // Rows marked outside or no_rule leave the status alone; only rejected lines and an incomplete
  // header count.
  return s.any_rejected ? exit_fault : exit_all_read;
}

} // namespace console
