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
#include "console/modes/table_start_up.hpp"
#include "console/output/diagnostic.hpp"
#include "console/output/number_text.hpp"
#include "console/output/output_block.hpp"
#include "console/output/rejected_value.hpp"
#include "fuzzy/crisp_level.hpp"
#include "fuzzy/grid.hpp"
#include "fuzzy/grid_match.hpp"
#include "fuzzy/rule_evaluation.hpp"
#include "fuzzy/variables.hpp"

namespace console {
namespace {

constexpr std::size_t input_block_size = std::size_t{1} << 16U;

// Three values in full, a degree in full, the longest status and the separators.
constexpr std::size_t longest_row = 4 * (longest_exact_number_text + 1) + 8 + 1;

constexpr std::array<std::string_view, query_field_count> field_names{"speed", "distance", "brake"};

// A spreadsheet's "CSV UTF-8" starts with it.
constexpr std::string_view byte_order_mark = "\xef\xbb\xbf";

// What a run carries from line to line.
struct CsvRun {
  const CsvMode &mode;
  const fuzzy::RuleTables *tables; // null: evaluated at the values themselves
  std::size_t field_count;         // the fields of a query
  const ConsoleStreams &streams;
  OutputBlock &out;
  QueryLine &line;
  ColumnMap &columns; // as the header named them, once `mapped`
  bool mapped = false;
  std::size_t line_number = 1;
  bool line_answered = false; // a faulty line has had its row already
  bool any_rejected = false;
  bool header_refused = false;  // nothing more is read
  bool after_cr = false;        // an LF now is the rest of a CR LF
  std::size_t mark_matched = 0; // of the byte-order mark, at the very start
  bool at_start = true;
};

struct Answer {
  std::optional<double> value; // the degree or the level; none without one
  std::string_view status;
};

Answer crisp_answer(fuzzy::CrispMethod method, double speed, double distance) noexcept {
  if (!fuzzy::within_ranges(speed, distance)) {
    return {std::nullopt, "outside"};
  }
  const std::optional<double> level =
      fuzzy::crisp_value(fuzzy::combine_rules(speed, distance), method);
  return {level, level ? "ok" : "no_rule"};
}

Answer answer(const CsvRun &run, const std::array<double, query_field_count> &values) {
  const double speed = values[0];
  const double distance = values[1];
  const double brake = values[2];
  if (run.mode.crisp) {
    return crisp_answer(run.mode.method, speed, distance);
  }
  if (run.tables == nullptr) {
    if (!fuzzy::within_ranges(speed, distance, brake)) {
      return {std::nullopt, "outside"};
    }
    return {fuzzy::evaluate_rule_base(speed, distance, brake).total_mui, "ok"};
  }
  const std::optional<std::size_t> n = fuzzy::grid_point_index(speed, distance, brake);
  if (!n) {
    return {std::nullopt, "off_grid"};
  }
  return {run.tables->total_mui[*n], "ok"};
}

// Keeps a row's room in the block; false when writing out a full block failed.
bool make_room(CsvRun &run) {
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
  if (found.value) {
    at = run.mode.full_precision ? put_exact_number_text(at, *found.value)
                                 : put_number_text(at, *found.value);
  }
  *at++ = ',';
  run.out.at = at;
  put_text(run.out, found.status);
  put_text(run.out, "\n");
  return true;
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

// The rejected row, then, once every row before it is out, the message: on a
// terminal that shows both, it stands after its own row.
bool reject(CsvRun &run, Diagnostic &message) {
  run.any_rejected = true;
  if (!make_room(run)) {
    return false;
  }
  put_text(run.out, run.mode.crisp ? ",,,rejected\n" : ",,,,rejected\n");
  if (!write_block(run.streams, run.out)) {
    return false;
  }
  write_diagnostic(run.streams.err, message);
  return true;
}

// A first line that named its columns wrongly: said, and the run ends there,
// before any row is answered.
void refuse_header(CsvRun &run, const HeaderReading &reading) {
  Diagnostic message = line_message(run);
  append_header_fault(message, reading, run.field_count);
  write_diagnostic(run.streams.err, message);
  run.any_rejected = true;
  run.header_refused = true;
}

// A line that cannot be a query whatever follows on it, rejected at once.
bool reject_fault(CsvRun &run) {
  run.line_answered = true;
  if (run.line.fault == LineFault::too_many_fields && run.line.may_be_header) {
    refuse_header(run, read_header(run.line, run.field_count, run.columns));
    return true;
  }
  Diagnostic message = line_message(run);
  if (run.line.fault == LineFault::too_many_fields) {
    append(message, "more than ");
    append_number(message, run.line.column_count);
    append(message, " fields");
    append_row_needs(message, run);
  } else {
    const std::size_t i = run.line.faulty_field;
    append_rejected_value(message, field_names[i], field_text(run.line, i), Reading::too_long);
  }
  return reject(run, message);
}

// A first line with no number in it names the columns.
void take_header(CsvRun &run) {
  const HeaderReading reading = read_header(run.line, run.field_count, run.columns);
  if (reading.fault != HeaderFault::none) {
    refuse_header(run, reading);
    return;
  }
  run.mapped = true;
}

// A whole line without a fault: blank, the header, too few fields, a value
// that is not a number, or a query.
bool answer_line(CsvRun &run) {
  const QueryLine &line = run.line;
  if (is_header(line)) {
    take_header(run);
    return true;
  }
  if (line.field_count == 0) {
    return true;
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
    const ParsedNumber parsed = parse_number(field_text(line, i));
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
    start_mapped_line(run.line, run.columns);
  } else {
    start_line(run.line, run.field_count);
  }
}

// The line has ended, at a line end or with the input.
bool finish_line(CsvRun &run) {
  const bool faulted_now = end_line(run.line);
  bool written = true;
  if (faulted_now) {
    written = reject_fault(run);
  } else if (!run.line_answered) {
    written = answer_line(run);
  }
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
    if (take_bytes(run.line, byte_order_mark.substr(0, run.mark_matched)) && !reject_fault(run)) {
      return false;
    }
  }
  return true;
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
    if (take_bytes(run.line, {bytes, static_cast<std::size_t>(part_end - bytes)}) &&
        !reject_fault(run)) {
      return false;
    }
    if (line_end == nullptr) {
      keep_fields(run.line); // the line goes on in the next chunk
      return true;
    }
    run.after_cr = *line_end == '\r';
    if (!finish_line(run)) {
      return false;
    }
    bytes = line_end + 1;
  }
  return true;
}

// Something of a last line that has no line end.
bool line_begun(const QueryLine &line) noexcept {
  return line.field_count > 0 || line.after_comma || line.fault != LineFault::none;
}

// The line being read and the header's columns, some 4 KB.
struct LineState {
  QueryLine line;
  ColumnMap columns;
};

struct CsvBuffers {
  OutputBlock out;
  Bytes input;
  // On the heap with the rest, so that --csv needs no more stack than a
  // session does.
  Bytes line;
};

// Allocated before the tables: where these few bytes are refused, the tables
// would be too, and the message names what was asked for first.
std::optional<CsvBuffers> allocate_buffers(const ConsoleStreams &streams) {
  CsvBuffers buffers{allocate_output_block(), allocate_bytes(input_block_size),
                     allocate_bytes(sizeof(LineState))};
  if (!buffers.out.bytes || !buffers.input || !buffers.line) {
    report(streams, "cannot allocate memory for the input and output buffers (about 133 KiB)");
    return std::nullopt;
  }
  return buffers;
}

// What the input holds that is no complete line yet, once it has ended.
bool finish_input(CsvRun &run) {
  if (run.at_start && run.mark_matched > 0) {
    run.at_start = false;
    if (take_bytes(run.line, byte_order_mark.substr(0, run.mark_matched)) && !reject_fault(run)) {
      return false;
    }
  }
  return run.header_refused || !line_begun(run.line) || finish_line(run);
}

int answer_lines(const CsvMode &mode, const fuzzy::RuleTables *tables, CsvBuffers &buffers,
                 const ConsoleStreams &streams) {
  OutputBlock &out = buffers.out;
  write_blocks_whole(streams);
  // malloc's memory is aligned for any type; the state is trivial, so this
  // begins its lifetime and start_first_line sets what it needs.
  static_assert(std::is_trivially_destructible_v<LineState>);
  LineState &state = *new (buffers.line.get()) LineState;
  const std::size_t field_count = mode.crisp ? crisp_field_count : query_field_count;
  CsvRun run{mode, tables, field_count, streams, out, state.line, state.columns};
  start_first_line(run.line, field_count);
  put_text(out, mode.crisp ? crisp_csv_output_header : csv_output_header);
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
  std::optional<CsvBuffers> buffers = allocate_buffers(streams);
  if (!buffers) {
    return exit_no_memory;
  }
  const CsvMode mode{.exact = tables == nullptr, .full_precision = full_precision};
  return answer_lines(mode, tables, *buffers, streams);
}

int run_csv_queries(const ConsoleStreams &streams, const CsvMode &mode) {
  std::optional<CsvBuffers> buffers = allocate_buffers(streams);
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
