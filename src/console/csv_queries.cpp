#include "console/csv_queries.hpp"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <new>
#include <optional>
#include <type_traits>

#include "console/diagnostic.hpp"
#include "console/exit_status.hpp"
#include "console/grid_match.hpp"
#include "console/input_chunks.hpp"
#include "console/number_text.hpp"
#include "console/number_token.hpp"
#include "console/output_block.hpp"
#include "console/query_line.hpp"
#include "console/rejected_value.hpp"
#include "console/table_start_up.hpp"
#include "fuzzy/crisp_level.hpp"
#include "fuzzy/grid.hpp"
#include "fuzzy/rule_evaluation.hpp"
#include "fuzzy/variables.hpp"

namespace console {
namespace {

constexpr std::size_t input_block_size = std::size_t{1} << 16U;

// Three values in full, a degree, the longest status and the separators.
constexpr std::size_t longest_row =
    3 * (longest_exact_number_text + 1) + longest_number_text + 1 + 8 + 1;

constexpr std::array<std::string_view, query_field_count> header_fields{"speed", "distance",
                                                                        "brake"};

// How a run answers each line.
struct CsvAnswering {
  const fuzzy::RuleTables *tables; // null: evaluated at the values themselves
  bool crisp;                      // the crisp brake level at speed and distance
  fuzzy::CrispMethod method;
};

constexpr std::size_t crisp_field_count = 2;

// What a run carries from line to line.
struct CsvRun {
  CsvAnswering answering;
  std::size_t field_count; // the fields of a query
  const ConsoleStreams &streams;
  OutputBlock &out;
  QueryLine &line;
  std::size_t line_number = 1;
  bool line_answered = false; // a faulty line has had its row already
  bool any_rejected = false;
};

struct Answer {
  std::optional<double> total_mui; // none off the grid or outside a range
  std::string_view status;
};

Answer crisp_answer(fuzzy::CrispMethod method, double speed, double distance) noexcept {
  if (!fuzzy::within_range(fuzzy::speed_variable, speed) ||
      !fuzzy::within_range(fuzzy::distance_variable, distance)) {
    return {std::nullopt, "outside"};
  }
  const std::optional<double> level =
      fuzzy::crisp_value(fuzzy::combine_rules(speed, distance), method);
  return {level, level ? "ok" : "no_rule"};
}

Answer answer(const CsvAnswering &answering, const std::array<double, query_field_count> &values) {
  const double speed = values[0];
  const double distance = values[1];
  const double brake = values[2];
  if (answering.crisp) {
    return crisp_answer(answering.method, speed, distance);
  }
  const fuzzy::RuleTables *tables = answering.tables;
  if (tables == nullptr) {
    if (!fuzzy::within_ranges(speed, distance, brake)) {
      return {std::nullopt, "outside"};
    }
    return {fuzzy::evaluate_rule_base(speed, distance, brake).total_mui, "ok"};
  }
  const TruncatedQuery point = truncate_query(speed, distance, brake);
  if (!is_grid_point(point)) {
    return {std::nullopt, "off_grid"};
  }
  return {tables->total_mui[fuzzy::grid_index(point.speed, point.distance, point.brake)], "ok"};
}

// Keeps a row's room in the block; false when writing out a full block failed.
bool make_room(CsvRun &run) {
  return room_left(run.out) >= longest_row || write_block(run.streams, run.out);
}

bool put_answer(CsvRun &run, const std::array<double, query_field_count> &values) {
  if (!make_room(run)) {
    return false;
  }
  const Answer found = answer(run.answering, values);
  char *at = run.out.at;
  for (std::size_t i = 0; i < run.field_count; ++i) {
    at = put_exact_number_text(at, values[i]);
    *at++ = ',';
  }
  if (found.total_mui) {
    at = put_number_text(at, *found.total_mui);
  }
  *at++ = ',';
  run.out.at = at;
  put_text(run.out, found.status);
  put_text(run.out, "\n");
  return true;
}

void append_line_number(Diagnostic &message, std::size_t line_number) {
  std::array<char, 24> digits{};
  const char *end = std::to_chars(digits.begin(), digits.end(), line_number).ptr;
  append(message, "line ");
  append(message, {digits.data(), static_cast<std::size_t>(end - digits.data())});
  append(message, ": ");
}

// The message for line `run.line_number`, its number said.
Diagnostic line_message(const CsvRun &run) {
  Diagnostic message = start_diagnostic();
  append_line_number(message, run.line_number);
  return message;
}

// The rejected row, then, once every row before it is out, the message: on a
// terminal that shows both, it stands after its own row.
bool reject(CsvRun &run, Diagnostic &message) {
  run.any_rejected = true;
  if (!make_room(run)) {
    return false;
  }
  put_text(run.out, run.answering.crisp ? ",,,rejected\n" : ",,,,rejected\n");
  if (!write_block(run.streams, run.out)) {
    return false;
  }
  write_diagnostic(run.streams.err, message);
  return true;
}

// A line that cannot be a query whatever follows on it, rejected at once.
bool reject_fault(CsvRun &run) {
  Diagnostic message = line_message(run);
  if (run.line.fault == LineFault::too_many_fields) {
    append(message, run.answering.crisp ? "more than 2 fields; a query is speed, distance"
                                        : "more than 3 fields; a query is speed, distance, brake");
  } else {
    const std::size_t i = run.line.faulty_field;
    append_rejected_value(message, header_fields[i], field_text(run.line, i), Reading::too_long);
  }
  run.line_answered = true;
  return reject(run, message);
}

bool is_input_header(const CsvRun &run) noexcept {
  if (run.line_number != 1 || run.line.field_count != run.field_count) {
    return false;
  }
  for (std::size_t i = 0; i < run.field_count; ++i) {
    if (field_text(run.line, i) != header_fields[i]) {
      return false;
    }
  }
  return true;
}

// A whole line without a fault: blank, the header, too few fields, a value
// that is not a number, or a query.
bool answer_line(CsvRun &run) {
  const QueryLine &line = run.line;
  if (line.field_count == 0 || is_input_header(run)) {
    return true;
  }
  if (line.field_count < run.field_count) {
    Diagnostic message = line_message(run);
    append(message, line.field_count == 1 ? "only 1 field" : "only 2 fields");
    append(message, run.answering.crisp ? "; a query is speed, distance"
                                        : "; a query is speed, distance, brake");
    return reject(run, message);
  }
  std::array<double, query_field_count> values{};
  for (std::size_t i = 0; i < run.field_count; ++i) {
    const ParsedNumber parsed = parse_number(field_text(line, i));
    if (parsed.reading != Reading::number) {
      Diagnostic message = line_message(run);
      append_rejected_value(message, header_fields[i], field_text(line, i), parsed.reading);
      return reject(run, message);
    }
    values[i] = parsed.value;
  }
  return put_answer(run, values);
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
  start_line(run.line, run.field_count);
  run.line_answered = false;
  ++run.line_number;
  return written;
}

// Feeds a chunk of input through the lines; false when the output failed.
bool take_chunk(CsvRun &run, const char *bytes, std::size_t length) {
  const char *const end = bytes + length;
  while (bytes < end) {
    const auto *line_end =
        static_cast<const char *>(std::memchr(bytes, '\n', static_cast<std::size_t>(end - bytes)));
    const char *part_end = line_end != nullptr ? line_end : end;
    if (take_bytes(run.line, {bytes, static_cast<std::size_t>(part_end - bytes)}) &&
        !reject_fault(run)) {
      return false;
    }
    if (line_end == nullptr) {
      keep_fields(run.line); // the line goes on in the next chunk
      return true;
    }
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

struct CsvBuffers {
  OutputBlock out;
  Bytes input;
  // The line being read, some 3 KB: on the heap with the rest, so that --csv
  // needs no more stack than a session does.
  Bytes line;
};

// Allocated before the tables: where these few bytes are refused, the tables
// would be too, and the message names what was asked for first.
std::optional<CsvBuffers> allocate_buffers(const ConsoleStreams &streams) {
  CsvBuffers buffers{allocate_output_block(), allocate_bytes(input_block_size),
                     allocate_bytes(sizeof(QueryLine))};
  if (!buffers.out.bytes || !buffers.input || !buffers.line) {
    report(streams, "cannot allocate memory for the input and output buffers (about 131 KiB)");
    return std::nullopt;
  }
  return buffers;
}

int answer_lines(const CsvAnswering &answering, CsvBuffers &buffers,
                 const ConsoleStreams &streams) {
  OutputBlock &out = buffers.out;
  write_blocks_whole(streams);
  // malloc's memory is aligned for any type; the line is trivial, so this
  // begins its lifetime and start_line sets what it needs.
  static_assert(std::is_trivially_destructible_v<QueryLine>);
  const std::size_t field_count = answering.crisp ? crisp_field_count : query_field_count;
  CsvRun run{answering, field_count, streams, out, *new (buffers.line.get()) QueryLine};
  start_line(run.line, field_count);
  put_text(out, answering.crisp ? crisp_csv_output_header : csv_output_header);
  for (;;) {
    // Every row answered so far goes out before a read that may wait.
    if (!is_empty(out) && !write_block(streams, out)) {
      return exit_fault;
    }
    const Chunk chunk = read_chunk(streams, buffers.input.get(), input_block_size);
    if (chunk.end == ChunkEnd::failed) {
      report(streams, "cannot read standard input: ", error_text(chunk.error));
      return exit_fault;
    }
    if (chunk.end == ChunkEnd::ended) {
      if (line_begun(run.line) && !finish_line(run)) {
        return exit_fault;
      }
      if (!is_empty(out) && !write_block(streams, out)) {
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

int answer_csv_lines(const fuzzy::RuleTables *tables, const ConsoleStreams &streams) {
  std::optional<CsvBuffers> buffers = allocate_buffers(streams);
  if (!buffers) {
    return exit_no_memory;
  }
  return answer_lines({tables, false, fuzzy::CrispMethod::centroid}, *buffers, streams);
}

int run_crisp_csv_queries(const ConsoleStreams &streams, fuzzy::CrispMethod method) {
  std::optional<CsvBuffers> buffers = allocate_buffers(streams);
  if (!buffers) {
    return exit_no_memory;
  }
  return answer_lines({nullptr, true, method}, *buffers, streams);
}

int run_csv_queries(const ConsoleStreams &streams, bool exact) {
  std::optional<CsvBuffers> buffers = allocate_buffers(streams);
  if (!buffers) {
    return exit_no_memory;
  }
  if (exact) {
    return answer_lines({nullptr, false, fuzzy::CrispMethod::centroid}, *buffers, streams);
  }
  std::optional<fuzzy::RuleTables> tables = build_tables_or_report(streams);
  if (!tables) {
    return exit_no_memory;
  }
  fuzzy::aggregate_total_mui(*tables);
  return answer_lines({&*tables, false, fuzzy::CrispMethod::centroid}, *buffers, streams);
}

} // namespace console
