/*
 * Runs the interactive session and answers single queries. Each cycle prompts for its values,
 * reads and parses one token per prompt, and answers through the grid tables, the exact rules or
 * the crisp levels; the cycle's end then goes to after_cycle, which decides whether another
 * follows. One Session object carries the token buffer, the read-ahead trial, the rejected flag
 * and the read error between cycles. The errno handling depends on order: it is cleared before an
 * operation and picked up right after it.
 */
#include "console/modes/query_loop.hpp"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <istream>
#include <optional>
#include <ostream>
#include <string_view>

#include "console/explaining/crisp_explanation.hpp"
#include "console/input/number_token.hpp"
#include "console/input/query_line.hpp"
#include "console/input/token_reader.hpp"
#include "console/modes/cycle_end.hpp"
#include "console/modes/table_start_up.hpp"
#include "console/output/diagnostic.hpp"
#include "console/output/rejected_value.hpp"
#include "fuzzy/crisp_level.hpp"
#include "fuzzy/grid_match.hpp"
#include "fuzzy/rule_evaluation.hpp"
#include "fuzzy/variables.hpp"

namespace console {
namespace {

// The values of one cycle; each starts at 0.
struct QueryValues {
  double speed = 0.0;
  double distance = 0.0;
  double brake = 0.0;
};

// Ties a prompt to the member it fills, so one loop can read every value.
struct QueryField {
  std::string_view prompt;
  std::string_view name; // how messages name the value
  double QueryValues::*value;
};

// The order matters: a crisp query reads only the leading crisp_field_count entries, so speed and
// distance must stay ahead of brake.
constexpr std::array<QueryField, 3> query_fields{{
    {"Input speed: ", "speed", &QueryValues::speed},
    {"Input distance: ", "distance", &QueryValues::distance},
    {"Input brake: ", "brake", &QueryValues::brake},
}};

// How a session answers each query.
struct Answering {
  fuzzy::RuleTables *tables; // null: the rules are evaluated at the values themselves
  bool crisp;                // the crisp brake level at the speed and distance
  MethodList methods;        // with crisp
};

// What a session carries from cycle to cycle.
struct Session {
  Answering answering;
  const ConsoleStreams &streams;
  std::streambuf &input;
  Detail detail;
  TokenBuffer token{};
  ReadAheadTrial read_ahead{};
  bool any_rejected = false;
  int read_error = 0; // errno of the failed read
};

void report_rejected(const ConsoleStreams &streams, std::string_view name, const TokenBuffer &token,
                     Reading reading) {
  Diagnostic line = start_diagnostic();
  const std::string_view text = token_text(token);
  append_rejected_value(line, name, text, reading);
  // "24,600" is what a learner types who has seen --csv's rows.
  if (reading == Reading::not_a_number && text.find(',') != std::string_view::npos) {
    append(line, "; commas separate values only with --csv");
  }
  write_diagnostic(streams.err, line);
}

// True when a read has failed, as opposed to input that has ended.
bool input_failed(Session &session) noexcept {
  // Saved first, since later calls may overwrite errno.
  const int error_number = errno;
  std::FILE *file = session.streams.in_file;
  // Without a C file behind the stream, a failure cannot be told from the end of input and counts
  // as the end.
  if (file == nullptr || std::ferror(file) == 0) {
    return false;
  }
  session.read_error = error_number;
  return true;
}

enum class ReadResult { token, ended, failed };

// The failure check comes before the token is accepted, so a token cut short by a read error is
// never answered as if it were whole.
ReadResult read_next_token(Session &session) {
  errno = 0;
  const bool got_token = read_token(session.input, session.token);
  if (input_failed(session)) {
    return ReadResult::failed;
  }
  return got_token ? ReadResult::token : ReadResult::ended;
}

// Prompts for and reads the values of one cycle: three, or a crisp query's two.
CycleEnd read_cycle_input(Session &session, QueryValues &values) {
  const std::size_t field_count = session.answering.crisp ? crisp_field_count : query_fields.size();
  for (std::size_t i = 0; i < field_count; ++i) {
    if (!write_out(session.streams, query_fields[i].prompt)) {
      return CycleEnd::write_failed;
    }
    switch (read_next_token(session)) {
    case ReadResult::token:
      break;
    case ReadResult::ended:
      // Ending at the first prompt is a normal finish; ending at a later one leaves a query
      // incomplete, for instance a speed with no distance.
      return i == 0 ? CycleEnd::input_ended : CycleEnd::input_ended_within_query;
    case ReadResult::failed:
      return CycleEnd::read_failed;
    }
    const ParsedNumber parsed = parse_number(token_text(session.token));
    if (parsed.reading != Reading::number) {
      report_rejected(session.streams, query_fields[i].name, session.token, parsed.reading);
      errno = 0;
      // The next cycle starts again at the speed prompt, so values left on this line would be
      // taken for the wrong prompts. With "abc 10 5" typed at once, the 10 would become the next
      // speed.
      discard_rest_of_line(session.input);
      // A read failure while discarding outranks the rejection, because it ends the session.
      return input_failed(session) ? CycleEnd::read_failed : CycleEnd::rejected;
    }
    values.*query_fields[i].value = parsed.value;
  }
  return CycleEnd::values_read;
}

CycleEnd run_cycle(Session &session) {
  QueryValues values;
  const CycleEnd input = read_cycle_input(session, values);
  if (input != CycleEnd::values_read) {
    return input;
  }
  // Cleared so that the errno passed to output_intact below cannot be left over from reading the
  // input.
  errno = 0;
  const Answering &answering = session.answering;
  // Crisp is tested first because its sessions have null tables too, and would otherwise be
  // answered as exact ones.
  if (answering.crisp) {
    answer_crisp_levels(values.speed, values.distance, answering.methods, session.streams.out,
                        session.detail);
  } else if (answering.tables != nullptr) {
    answer_query(*answering.tables, values.speed, values.distance, values.brake,
                 session.streams.out, session.detail, &session.read_ahead);
  } else {
    answer_exact_query(values.speed, values.distance, values.brake, session.streams.out,
                       session.detail);
  }
  return output_intact(session.streams, errno) ? input : CycleEnd::write_failed;
}

// Loops until after_cycle yields a status; the session has no other way out.
int run_session(Session &session) {
  for (;;) {
    const CycleEnd end = run_cycle(session);
    if (const std::optional<int> status =
            after_cycle(session.streams, end, session.any_rejected, session.read_error)) {
      return *status;
    }
  }
}

int run_session_on(const Answering &answering, const ConsoleStreams &streams, Detail detail) {
  // A stream without a buffer is refused here, as Session holds a reference that needs a real one.
  std::streambuf *input = streams.in.rdbuf();
  if (input == nullptr) {
    report(streams, "cannot read standard input: ", error_text(EBADF));
    return exit_fault;
  }
  Session session{answering, streams, *input, detail};
  return run_session(session);
}

} // namespace

// Aggregates, then scans for the one matching point. Only those two passes are timed, so the speed
// of the output does not sway the trial. Queries 0 to 5 alternate between read-ahead and none, and
// from query 6 on the clock is no longer read.
void answer_query(fuzzy::RuleTables &tables, double speed, double distance, double brake,
                  std::ostream &out, Detail detail, ReadAheadTrial *trial) {
  const fuzzy::TruncatedQuery query = fuzzy::truncate_query(speed, distance, brake);
  const bool timed = trial != nullptr && is_deciding(*trial);
  const fuzzy::ReadAhead read_ahead =
      trial != nullptr ? next_read_ahead(*trial) : fuzzy::ReadAhead::ahead;
  const auto start =
      timed ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
  fuzzy::aggregate_total_mui(tables, read_ahead);
  // The index found in rule 1's points also serves rule 2's points and total_mui, which are stored
  // in the same order.
  const std::optional<std::size_t> n =
      fuzzy::scan_grid(tables.rule1_points.get(), query, read_ahead);
  if (timed) {
    note_query_time(*trial, read_ahead, std::chrono::steady_clock::now() - start);
  }
  if (!n) {
    if (detail == Detail::explained) {
      write_off_grid(out, speed, distance, brake);
    }
    return;
  }
  // The flush in std::endl shows the result at once, before any explanation is put together.
  out << "Total_Mui = " << tables.total_mui[*n] << std::endl;
  if (may_explain(out, detail)) {
    write_explanation(out, tables.rule1_points[*n], tables.rule2_points[*n], tables.total_mui[*n]);
  }
}

void answer_exact_query(double speed, double distance, double brake, std::ostream &out,
                        Detail detail) {
  if (!fuzzy::within_ranges(speed, distance, brake)) {
    if (detail == Detail::explained) {
      write_outside(out, speed, distance, brake);
    }
    return;
  }
  const fuzzy::RuleBaseDegrees degrees = fuzzy::evaluate_rule_base(speed, distance, brake);
  out << "Total_Mui = " << degrees.total_mui << std::endl;
  if (may_explain(out, detail)) {
    write_exact_explanation(out, speed, distance, brake, degrees);
  }
}

void answer_crisp_levels(double speed, double distance, MethodList methods, std::ostream &out,
                         Detail detail) {
  if (!fuzzy::within_ranges(speed, distance)) {
    if (detail == Detail::explained) {
      write_outside(out, speed, distance, 0.0); // a brake of 0 is within range: never named
    }
    return;
  }
  // The combined set is built once and shared by every method and by the explanation.
  const fuzzy::CombinedSet set = fuzzy::combine_rules(speed, distance);
  if (!fuzzy::any_rule_fires(set)) {
    if (detail == Detail::explained) {
      write_no_rule_fires(out, speed, distance, set);
    }
    return;
  }
  // Sized for every method so that nothing is allocated; only the first methods.size() entries are
  // filled, and the span below passes on just those.
  std::array<double, fuzzy::crisp_methods.size()> levels{};
  for (std::size_t i = 0; i < methods.size(); ++i) {
    levels[i] = fuzzy::crisp_value(set, methods[i].method).value_or(0.0);
    if (methods.size() == 1) {
      out << "Brake = " << levels[i] << '\n';
    } else {
      out << "Brake (" << methods[i].name << ") = " << levels[i] << '\n';
    }
  }
  out.flush();
  if (may_explain(out, detail)) {
    write_crisp_explanation(out, speed, distance, set, methods,
                            std::span<const double>(levels.data(), methods.size()));
  }
}

void answer_crisp_query(double speed, double distance, fuzzy::CrispMethod method, std::ostream &out,
                        Detail detail) {
  answer_crisp_levels(speed, distance, chosen_methods(method, false), out, detail);
}

// The session keeps a pointer to the tables, so they must outlive this call; run_query_loop holds
// them in its own frame.
int run_queries(fuzzy::RuleTables &tables, const ConsoleStreams &streams, Detail detail) {
  return run_session_on({&tables, false, {}}, streams, detail);
}

int run_exact_queries(const ConsoleStreams &streams, Detail detail) {
  return run_session_on({nullptr, false, {}}, streams, detail);
}

int run_crisp_queries(const ConsoleStreams &streams, MethodList methods, Detail detail) {
  return run_session_on({nullptr, true, methods}, streams, detail);
}

int run_crisp_queries(const ConsoleStreams &streams, fuzzy::CrispMethod method, Detail detail) {
  return run_crisp_queries(streams, chosen_methods(method, false), detail);
}

int run_query_loop(const ConsoleStreams &streams, Detail detail) {
  std::optional<fuzzy::RuleTables> tables = build_tables_or_report(streams);
  if (!tables) {
    return exit_no_memory;
  }
  return run_queries(*tables, streams, detail);
}

} // namespace console
