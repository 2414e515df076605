#include "console/modes/csv_queries.hpp"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <new>
#include <optional>
#include <type_traits>

#include "console/exit_status.hpp"
#include "console/input/csv_header.hpp"
#include "console/input/input_chunks.hpp"
#include "console/input/number_token.hpp"
#include "console/input/query_line.hpp"
#include "console/modes/crisp_methods.hpp"
#include "console/modes/table_start_up.hpp"
#include "console/output/diagnostic.hpp"
#include "console/output/number_text.hpp"
#include "console/output/output_block.hpp"
#include "console/output/rejected_value.hpp"
#include "console/same_letters.hpp"
#include "fuzzy/crisp_level.hpp"
#include "fuzzy/grid.hpp"
#include "fuzzy/grid_match.hpp"
#include "fuzzy/rule_evaluation.hpp"
#include "fuzzy/variables.hpp"

namespace console {
namespace {

constexpr std::size_t input_block_size = std::size_t{1} << 16U;

// Three values in full, five levels in full (a degree is one), the longest
// status and the separators; the other columns are written after it, as they fit.
constexpr std::size_t longest_row = 8 * (longest_exact_number_text + 1) + 8 + 1;

// The first line is gathered, up to this many bytes, before any of it is
// split, since how it splits decides how every line after it is split.
constexpr std::size_t first_line_window = 4096;

constexpr std::array<std::string_view, query_field_count> field_names{"speed", "distance", "brake"};

// A spreadsheet's "CSV UTF-8" starts with it.
constexpr std::string_view byte_order_mark = "\xef\xbb\xbf";

// The line being read and the header's columns, some 22 KB: with the first
// line gathered, the same line split each way to see which way it names its
// columns, and a buffer for a value written with a decimal comma.
struct LineState {
  QueryLine line;
  QueryLine trial;
  ColumnMap columns;
  std::array<char, first_line_window> window;
  TokenBuffer decimal;
};

// With --keep-columns: the first line's text, column by column, which names
// the other columns once it is the header, and each later line's.
struct OtherColumnsState {
  OtherColumns header;
  OtherColumns row;
  std::array<char, other_columns_room> header_bytes;
  std::array<char, other_columns_room> row_bytes;
};

// What a run carries from line to line.
struct CsvRun {
  const CsvMode &mode;
  const fuzzy::RuleTables *tables; // null: evaluated at the values themselves
  std::size_t field_count;         // the fields of a query
  MethodList methods;              // crisp: the levels each row gives
  const ConsoleStreams &streams;
  OutputBlock &out;
  LineState &state;
  QueryLine &line;
  ColumnMap &columns;        // as the header named them, once `mapped`
  OtherColumnsState *others; // null without --keep-columns
  bool mapped = false;
  Separator separator = Separator::blanks_or_comma; // of the lines after the header
  bool first_line = true;                           // no line with a field has ended yet
  bool gathering = true;                            // the first line's bytes go to the window
  std::size_t window_length = 0;
  bool header_written = false;
  std::size_t line_number = 1;
  bool line_answered = false; // a faulty line has had its row already
  bool any_rejected = false;
  bool header_refused = false;  // nothing more is read
  bool after_cr = false;        // an LF now is the rest of a CR LF
  std::size_t mark_matched = 0; // of the byte-order mark, at the very start
  bool at_start = true;
};

struct Answer {
  // The degree, or each method's level; none without one.
  std::array<std::optional<double>, fuzzy::crisp_methods.size()> values;
  std::string_view status;
};

Answer crisp_answer(MethodList methods, double speed, double distance) noexcept {
  if (!fuzzy::within_ranges(speed, distance)) {
    return {{}, "outside"};
  }
  const fuzzy::Strengths w = fuzzy::rule_strengths(speed, distance);
  if (!(w.rule1 > 0.0 || w.rule2 > 0.0)) {
    return {{}, "no_rule"};
  }
  Answer found{{}, "ok"};
  for (std::size_t i = 0; i < methods.size(); ++i) {
    found.values[i] = fuzzy::crisp_of_strengths(w.rule1, w.rule2, methods[i].method);
  }
  return found;
}

Answer answer(const CsvRun &run, const std::array<double, query_field_count> &values) {
  const double speed = values[0];
  const double distance = values[1];
  const double brake = values[2];
  if (run.mode.crisp) {
    return crisp_answer(run.methods, speed, distance);
  }
  if (run.tables == nullptr) {
    if (!fuzzy::within_ranges(speed, distance, brake)) {
      return {{}, "outside"};
    }
    return {{fuzzy::evaluate_rule_base(speed, distance, brake).total_mui}, "ok"};
  }
  const std::optional<std::size_t> n = fuzzy::grid_point_index(speed, distance, brake);
  if (!n) {
    return {{}, "off_grid"};
  }
  return {{run.tables->total_mui[*n]}, "ok"};
}

// The columns an answer takes after the values: the degree, or the levels.
std::size_t answer_columns(const CsvRun &run) noexcept {
  return run.mode.crisp ? run.methods.size() : 1;
}

// Writes `text` through the block, a piece at a time where it does not fit.
bool put_long_text(CsvRun &run, std::string_view text) {
  while (text.size() > room_left(run.out)) {
    const std::size_t taken = room_left(run.out);
    put_text(run.out, text.substr(0, taken));
    text.remove_prefix(taken);
    if (!write_block(run.streams, run.out)) {
      return false;
    }
  }
  put_text(run.out, text);
  return true;
}

// A field as CSV writes it: quoted where a reader would split or trim it,
// each quote in it doubled; as it is otherwise, byte for byte.
bool put_csv_field(CsvRun &run, std::string_view text) {
  const bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                      (!text.empty() && (text.front() == ' ' || text.front() == '\t' ||
                                         text.back() == ' ' || text.back() == '\t'));
  if (!quoted) {
    return put_long_text(run, text);
  }
  if (!put_long_text(run, "\"")) {
    return false;
  }
  for (std::size_t quote = text.find('"'); quote != std::string_view::npos;
       quote = text.find('"')) {
    if (!put_long_text(run, text.substr(0, quote + 1)) || !put_long_text(run, "\"")) {
      return false;
    }
    text.remove_prefix(quote + 1);
  }
  return put_long_text(run, text) && put_long_text(run, "\"");
}

bool end_row_with_others(CsvRun &run);

// After a row's own columns, with --keep-columns: the line's other columns,
// as far as it was read, in the header's order; then the line end. The row
// has its room: make_room kept it.
inline bool end_row(CsvRun &run) {
  if (run.others == nullptr) {
    put_text(run.out, "\n");
    return true;
  }
  return end_row_with_others(run);
}

bool end_row_with_others(CsvRun &run) {
  if (run.mapped) {
    for (std::size_t column = 0; column < run.columns.count; ++column) {
      if (run.columns.fields[column] != skipped_column) {
        continue;
      }
      if (!put_long_text(run, ",") || !put_csv_field(run, other_column(run.others->row, column))) {
        return false;
      }
    }
  }
  if (room_left(run.out) == 0 && !write_block(run.streams, run.out)) {
    return false;
  }
  put_text(run.out, "\n");
  return true;
}

bool put_output_header(CsvRun &run);

// Keeps a row's room in the block, after the header row; false when writing
// out a full block failed.
bool make_room(CsvRun &run) {
  if (!run.header_written && !put_output_header(run)) {
    return false;
  }
  return room_left(run.out) >= longest_row || write_block(run.streams, run.out);
}

bool put_answer(CsvRun &run, const std::array<double, query_field_count> &values) {
  if (!make_room(run)) {
    return false;
  }
  const Answer found = answer(run, values);
  char *at = run.out.at;
  for (std::size_t i = 0; i < run.field_count; ++i) {
    at = put_exact_number_text(at, values[i]);
    *at++ = ',';
  }
  for (std::size_t i = 0; i < answer_columns(run); ++i) {
    if (const std::optional<double> &value = found.values[i]) {
      at =
          run.mode.full_precision ? put_exact_number_text(at, *value) : put_number_text(at, *value);
    }
    *at++ = ',';
  }
  run.out.at = at;
  put_text(run.out, found.status);
  return end_row(run);
}

// The message for line `run.line_number`, its number said.
Diagnostic line_message(const CsvRun &run) {
  Diagnostic message = start_diagnostic();
  append(message, "line ");
  append_number(message, run.line_number);
  append(message, ": ");
  return message;
}

// What a row must be: the query's fields, or the columns its header named.
void append_row_needs(Diagnostic &message, const CsvRun &run) {
  if (run.mapped && run.columns.count != run.field_count) {
    append(message, "; the header names ");
    append_number(message, run.columns.count);
    append(message, " columns");
  } else {
    append(message,
           run.mode.crisp ? "; a query is speed, distance" : "; a query is speed, distance, brake");
  }
}

// "more than 3 fields; a query is speed, distance, brake"
void append_too_many_fields(Diagnostic &message, const CsvRun &run) {
  append(message, "more than ");
  append_number(message, run.line.column_count);
  append(message, " fields");
  append_row_needs(message, run);
}

// The rejected row, then, once every row before it is out, the message: on a
// terminal that shows both, it stands after its own row.
bool reject(CsvRun &run, Diagnostic &message) {
  run.any_rejected = true;
  if (!make_room(run)) {
    return false;
  }
  for (std::size_t i = 0; i < run.field_count + answer_columns(run); ++i) {
    put_text(run.out, ",");
  }
  put_text(run.out, "rejected");
  if (run.line.fault == LineFault::others_too_long) {
    run.others->row.length = 0; // cut short: none of it is written
    run.others->row.starts.fill(0);
    run.others->row.ends.fill(0);
  }
  if (!end_row(run) || !write_block(run.streams, run.out)) {
    return false;
  }
  write_diagnostic(run.streams.err, message);
  return true;
}

// A first line that named its columns wrongly: said, and the run ends there,
// before any row is answered.
void refuse_header(CsvRun &run, const HeaderReading &reading) {
  if (!run.header_written) {
    put_output_header(run); // the answer's columns alone, as no line is answered
  }
  Diagnostic message = line_message(run);
  append_header_fault(message, reading, run.field_count);
  write_diagnostic(run.streams.err, message);
  run.any_rejected = true;
  run.header_refused = true;
}

// A line that cannot be a query whatever follows on it, rejected at once.
bool reject_fault(CsvRun &run) {
  run.line_answered = true;
  if (run.line.fault == LineFault::too_many_fields && names_a_column(run.line, run.field_count)) {
    refuse_header(run, read_header(run.line, run.field_count, run.columns));
    return true;
  }
  Diagnostic message = line_message(run);
  if (run.line.fault == LineFault::too_many_fields) {
    append_too_many_fields(message, run);
  } else if (run.line.fault == LineFault::others_too_long) {
    append(message, "its other columns hold more than ");
    append_number(message, other_columns_room / 1024);
    append(message, " KiB");
  } else {
    const std::size_t i = run.line.faulty_field;
    append_rejected_value(message, field_names[i], field_text(run.line, i), Reading::too_long);
  }
  return reject(run, message);
}

// The names of the answer's own columns, which an other column's may not take.
std::string_view output_header(const CsvRun &run) noexcept {
  if (!run.mode.crisp) {
    return csv_output_header;
  }
  return run.methods.size() == 1 ? crisp_csv_output_header : crisp_all_csv_output_header;
}

// True when `name` is one of the answer's own columns.
bool is_output_name(const CsvRun &run, std::string_view name) noexcept {
  std::string_view names = output_header(run);
  names.remove_suffix(1); // its line end
  while (!names.empty()) {
    const std::size_t comma = names.find(',');
    if (same_letters(names.substr(0, comma), name)) {
      return true;
    }
    names.remove_prefix(comma == std::string_view::npos ? names.size() : comma + 1);
  }
  return false;
}

// The header row: the answer's columns, then, with --keep-columns and a
// header read, the other columns under their own names, one that an answer's
// column takes renamed input_NAME.
bool put_output_header(CsvRun &run) {
  run.header_written = true;
  std::string_view own = output_header(run);
  if (run.others == nullptr || !run.mapped) {
    put_text(run.out, own);
    return true;
  }
  own.remove_suffix(1);
  put_text(run.out, own);
  for (std::size_t column = 0; column < run.columns.count; ++column) {
    if (run.columns.fields[column] != skipped_column) {
      continue;
    }
    const std::string_view name = other_column(run.others->header, column);
    if (!put_long_text(run, ",") || (is_output_name(run, name) && !put_long_text(run, "input_")) ||
        !put_csv_field(run, name)) {
      return false;
    }
  }
  return put_long_text(run, "\n");
}

// A first line that names a column is the header.
bool take_header(CsvRun &run) {
  const HeaderReading reading = read_header(run.line, run.field_count, run.columns);
  if (reading.fault != HeaderFault::none) {
    refuse_header(run, reading);
    return true;
  }
  run.mapped = true;
  run.separator = run.line.separator;
  return run.header_written || put_output_header(run);
}

// A semicolon-separated file from a spreadsheet in many a locale writes a
// decimal comma: one comma and no point is read as the point.
std::string_view with_decimal_point(CsvRun &run, std::string_view text) noexcept {
  if (run.line.separator != Separator::semicolon || text.find('.') != std::string_view::npos ||
      std::count(text.begin(), text.end(), ',') != 1 || text.size() > max_number_length) {
    return text;
  }
  TokenBuffer &buffer = run.state.decimal;
  std::replace_copy(text.begin(), text.end(), buffer.chars.begin(), ',', '.');
  buffer.length = text.size();
  return token_text(buffer);
}

// A whole line without a fault: blank, the header, too few fields, a value
// that is not a number, or a query.
bool answer_line(CsvRun &run) {
  const QueryLine &line = run.line;
  if (line.may_be_header && is_header(line, run.field_count)) {
    return take_header(run);
  }
  if (line.field_count == 0) {
    return true;
  }
  if (line.field_count > line.column_count) {
    // A first line of no number and no name is a query, held to its columns.
    Diagnostic message = line_message(run);
    append_too_many_fields(message, run);
    return reject(run, message);
  }
  if (line.field_count < line.column_count) {
    Diagnostic message = line_message(run);
    append(message, "only ");
    append_number(message, line.field_count);
    append(message, line.field_count == 1 ? " field" : " fields");
    append_row_needs(message, run);
    return reject(run, message);
  }
  std::array<double, query_field_count> values{};
  for (std::size_t i = 0; i < run.field_count; ++i) {
    const std::string_view text = field_text(line, i);
    const ParsedNumber parsed =
        parse_number(line.separator == Separator::semicolon ? with_decimal_point(run, text) : text);
    if (parsed.reading != Reading::number) {
      Diagnostic message = line_message(run);
      append_rejected_value(message, field_names[i], field_text(line, i), parsed.reading);
      return reject(run, message);
    }
    values[i] = parsed.value;
  }
  return put_answer(run, values);
}

void start_next_line(CsvRun &run) noexcept {
  if (run.mapped) {
    start_mapped_line(run.line, run.columns, run.separator,
                      run.others != nullptr ? &run.others->row : nullptr);
  } else if (run.first_line) {
    run.gathering = true; // blank lines before the header are passed over
    run.window_length = 0;
  } else {
    start_line(run.line, run.field_count);
  }
}

// The separator the first line names a column with, tried in this order;
// blanks or a comma where it names none.
Separator first_line_separator(CsvRun &run, std::string_view seen) noexcept {
  for (const Separator separator : {Separator::comma, Separator::semicolon, Separator::tab}) {
    start_first_line(run.state.trial, run.field_count, separator);
    take_bytes(run.state.trial, seen);
    end_line(run.state.trial);
    if (names_a_column(run.state.trial, run.field_count)) {
      return separator;
    }
  }
  return Separator::blanks_or_comma;
}

// The first line's bytes gathered so far, split for real; true when that
// makes the line faulty.
bool split_first_line(CsvRun &run) {
  run.gathering = false;
  const std::string_view seen(run.state.window.data(), run.window_length);
  start_first_line(run.line, run.field_count, first_line_separator(run, seen),
                   run.others != nullptr ? &run.others->header : nullptr);
  return take_bytes(run.line, seen);
}

// Takes bytes of the line being read; true when the line has just become faulty.
bool take_line_bytes(CsvRun &run, std::string_view bytes) {
  if (run.gathering) {
    const std::size_t room = first_line_window - run.window_length;
    const std::size_t taken = std::min(room, bytes.size());
    std::copy_n(bytes.data(), taken, run.state.window.data() + run.window_length);
    run.window_length += taken;
    if (taken == bytes.size()) {
      return false;
    }
    bytes.remove_prefix(taken);
    if (split_first_line(run)) {
      return true;
    }
  }
  return take_bytes(run.line, bytes);
}

// The line has ended, at a line end or with the input.
bool finish_line(CsvRun &run) {
  if (run.gathering && split_first_line(run) && !reject_fault(run)) {
    return false;
  }
  const bool faulted_now = end_line(run.line);
  bool written = true;
  if (faulted_now) {
    written = reject_fault(run);
  } else if (!run.line_answered) {
    written = answer_line(run);
  }
  run.first_line = run.first_line && run.line.field_count == 0 && run.line.fault == LineFault::none;
  start_next_line(run);
  run.line_answered = false;
  ++run.line_number;
  return written;
}

// A line ends at LF, at CR, or at CR LF, which is one line end.
const char *find_line_end(const char *bytes, const char *end) noexcept {
  const auto length = static_cast<std::size_t>(end - bytes);
  const auto *lf = static_cast<const char *>(std::memchr(bytes, '\n', length));
  const char *before = lf != nullptr ? lf : end;
  const auto *cr =
      static_cast<const char *>(std::memchr(bytes, '\r', static_cast<std::size_t>(before - bytes)));
  return cr != nullptr ? cr : lf;
}

// Passes over the byte-order mark at the start of the input, which may come
// a byte at a time; bytes that begin like it but are not are the first line's.
// False when that line has become faulty and its rejection could not be written.
bool take_mark(CsvRun &run, const char *&bytes, const char *end) {
  while (run.at_start && bytes < end) {
    if (*bytes == byte_order_mark[run.mark_matched]) {
      ++bytes;
      run.at_start = ++run.mark_matched < byte_order_mark.size();
      continue;
    }
    run.at_start = false;
    if (take_line_bytes(run, byte_order_mark.substr(0, run.mark_matched)) && !reject_fault(run)) {
      return false;
    }
  }
  return true;
}

// Within quotes a line end is the field's, after the first line; the first
// line ends at its first, as a header of names cannot hold one.
bool holds_line_end(const CsvRun &run) noexcept {
  return !run.gathering && !run.first_line && run.line.in_quotes && !run.line.quote_after &&
         run.line.fault == LineFault::none;
}

// A line end: the field's within quotes, else the end of the line; false
// when the output failed.
bool take_line_end(CsvRun &run, const char *line_end) {
  if (holds_line_end(run)) {
    return !take_bytes(run.line, {line_end, 1}) || reject_fault(run);
  }
  run.after_cr = *line_end == '\r';
  return finish_line(run);
}

// Feeds a chunk of input through the lines; false when the output failed.
bool take_chunk(CsvRun &run, const char *bytes, std::size_t length) {
  const char *const end = bytes + length;
  if (!take_mark(run, bytes, end)) {
    return false;
  }
  while (bytes < end && !run.header_refused) {
    if (run.after_cr) {
      run.after_cr = false;
      if (*bytes == '\n') {
        ++bytes;
        continue;
      }
    }
    const char *line_end = find_line_end(bytes, end);
    const char *part_end = line_end != nullptr ? line_end : end;
    if (take_line_bytes(run, {bytes, static_cast<std::size_t>(part_end - bytes)}) &&
        !reject_fault(run)) {
      return false;
    }
    if (line_end == nullptr) {
      break;
    }
    if (!take_line_end(run, line_end)) {
      return false;
    }
    bytes = line_end + 1;
  }
  // The line goes on in the next chunk, perhaps past a line end its quotes hold.
  if (!run.gathering) {
    keep_fields(run.line);
  }
  return true;
}

// Something of a last line that has no line end.
bool line_begun(const CsvRun &run) noexcept {
  if (run.gathering) {
    return run.window_length > 0;
  }
  const QueryLine &line = run.line;
  return line.field_count > 0 || line.after_comma || line.fault != LineFault::none;
}

struct CsvBuffers {
  OutputBlock out;
  Bytes input;
  // On the heap with the rest, so that --csv needs no more stack than a
  // session does.
  Bytes line;
  Bytes others; // with --keep-columns
};

// Allocated before the tables: where these few bytes are refused, the tables
// would be too, and the message names what was asked for first.
std::optional<CsvBuffers> allocate_buffers(const ConsoleStreams &streams, bool keep_columns) {
  CsvBuffers buffers{allocate_output_block(), allocate_bytes(input_block_size),
                     allocate_bytes(sizeof(LineState)),
                     keep_columns ? allocate_bytes(sizeof(OtherColumnsState)) : Bytes{}};
  // What the messages say, checked against what is asked for.
  constexpr std::size_t plain = output_block_size + input_block_size + sizeof(LineState);
  static_assert((plain + 512) / 1024 == 150);
  static_assert((plain + sizeof(OtherColumnsState) + 512) / 1024 == 282);
  if (!buffers.out.bytes || !buffers.input || !buffers.line || (keep_columns && !buffers.others)) {
    report(streams, keep_columns ? "cannot allocate memory for the input and output buffers "
                                   "(about 282 KiB)"
                                 : "cannot allocate memory for the input and output buffers "
                                   "(about 150 KiB)");
    return std::nullopt;
  }
  return buffers;
}

// What the input holds that is no complete line yet, once it has ended.
bool finish_input(CsvRun &run) {
  if (run.at_start && run.mark_matched > 0) {
    run.at_start = false;
    if (take_line_bytes(run, byte_order_mark.substr(0, run.mark_matched)) && !reject_fault(run)) {
      return false;
    }
  }
  if (!run.header_refused && line_begun(run) && !finish_line(run)) {
    return false;
  }
  return run.header_written || run.header_refused || put_output_header(run);
}

int answer_lines(const CsvMode &mode, const fuzzy::RuleTables *tables, CsvBuffers &buffers,
                 const ConsoleStreams &streams) {
  OutputBlock &out = buffers.out;
  write_blocks_whole(streams);
  // malloc's memory is aligned for any type; the state is trivial, so this
  // begins its lifetime and start_first_line sets what it needs.
  static_assert(std::is_trivially_destructible_v<LineState>);
  static_assert(std::is_trivially_destructible_v<OtherColumnsState>);
  LineState &state = *new (buffers.line.get()) LineState;
  OtherColumnsState *others = nullptr;
  if (mode.keep_columns) {
    others = new (buffers.others.get()) OtherColumnsState;
    others->header.bytes = others->header_bytes.data();
    others->row.bytes = others->row_bytes.data();
  }
  const std::size_t field_count = mode.crisp ? crisp_field_count : query_field_count;
  CsvRun run{mode,          tables, field_count, chosen_methods(mode.method, mode.all_methods),
             streams,       out,    state,       state.line,
             state.columns, others};
  start_line(run.line, field_count);
  if (!mode.keep_columns) {
    // Without other columns to name, the header goes out before any line is read.
    put_output_header(run);
  }
  for (;;) {
    // Every row answered so far goes out before a read that may wait.
    if (!is_empty(out) && !write_block(streams, out)) {
      return exit_fault;
    }
    if (run.header_refused) {
      return exit_fault;
    }
    const Chunk chunk = read_chunk(streams, buffers.input.get(), input_block_size);
    if (chunk.end == ChunkEnd::failed) {
      report(streams, "cannot read standard input: ", error_text(chunk.error));
      return exit_fault;
    }
    if (chunk.end == ChunkEnd::ended) {
      if (!finish_input(run) || (!is_empty(out) && !write_block(streams, out))) {
        return exit_fault;
      }
      return run.any_rejected ? exit_fault : exit_all_read;
    }
    if (!take_chunk(run, buffers.input.get(), chunk.length)) {
      return exit_fault;
    }
  }
}

} // namespace

int answer_csv_lines(const fuzzy::RuleTables *tables, const ConsoleStreams &streams,
                     bool full_precision) {
  return answer_csv_lines(tables, streams,
                          {.exact = tables == nullptr, .full_precision = full_precision});
}

int answer_csv_lines(const fuzzy::RuleTables *tables, const ConsoleStreams &streams,
                     const CsvMode &mode) {
  std::optional<CsvBuffers> buffers = allocate_buffers(streams, mode.keep_columns);
  if (!buffers) {
    return exit_no_memory;
  }
  return answer_lines(mode, mode.exact || mode.crisp ? nullptr : tables, *buffers, streams);
}

int run_csv_queries(const ConsoleStreams &streams, const CsvMode &mode) {
  std::optional<CsvBuffers> buffers = allocate_buffers(streams, mode.keep_columns);
  if (!buffers) {
    return exit_no_memory;
  }
  if (mode.exact || mode.crisp) {
    return answer_lines(mode, nullptr, *buffers, streams);
  }
  std::optional<fuzzy::RuleTables> tables = build_tables_or_report(streams);
  if (!tables) {
    return exit_no_memory;
  }
  fuzzy::aggregate_total_mui(*tables);
  return answer_lines(mode, &*tables, *buffers, streams);
}

int run_crisp_csv_queries(const ConsoleStreams &streams, fuzzy::CrispMethod method) {
  return run_csv_queries(streams, {.crisp = true, .method = method});
}

} // namespace console
