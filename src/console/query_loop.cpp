#include "console/query_loop.hpp"

#include <array>
#include <istream>
#include <new>
#include <ostream>
#include <string_view>

#include "console/grid_match.hpp"
#include "console/number_token.hpp"
#include "console/token_reader.hpp"
#include "fuzzy/prefetch.hpp"

namespace console {
namespace {

// The values of one cycle; each starts at 0.
struct QueryValues {
  double speed = 0.0;
  double distance = 0.0;
  double brake = 0.0;
};

struct QueryField {
  std::string_view prompt;
  std::string_view name; // how messages name the value
  double QueryValues::*value;
};

constexpr std::array<QueryField, 3> query_fields{{
    {"Input speed: ", "speed", &QueryValues::speed},
    {"Input distance: ", "distance", &QueryValues::distance},
    {"Input brake: ", "brake", &QueryValues::brake},
}};

enum class CycleInput { complete, rejected, ended_before_query, ended_within_query };

void report_rejected(std::ostream &err, std::string_view name, const TokenBuffer &token) {
  err << name << ": ";
  write_quoted_token(err, token_text(token));
  err << (is_overlong(token) ? " is too long to be a number" : " is not a number") << '\n';
  err.flush();
}

// Prompts for and reads the three values of one cycle.
CycleInput read_cycle_input(std::streambuf &in, std::ostream &out, std::ostream &err,
                            TokenBuffer &token, QueryValues &values) {
  for (std::size_t i = 0; i < query_fields.size(); ++i) {
    // The prompt must be on screen before the read blocks.
    out << query_fields[i].prompt << std::flush;
    if (!read_token(in, token)) {
      return i == 0 ? CycleInput::ended_before_query : CycleInput::ended_within_query;
    }
    const auto value = parse_number(token_text(token));
    if (!value) {
      report_rejected(err, query_fields[i].name, token);
      discard_rest_of_line(in);
      return CycleInput::rejected;
    }
    values.*query_fields[i].value = *value;
  }
  return CycleInput::complete;
}

} // namespace

void answer_query(fuzzy::RuleTables &tables, double speed, double distance, double brake,
                  std::ostream &out) {
  fuzzy::aggregate_total_mui(tables);
  const fuzzy::GridPoint *points = tables.rule1_points.get();
  const TruncatedQuery query = truncate_query(speed, distance, brake);
  // Every point is scanned even after a match.
  for (std::size_t n = 0; n < fuzzy::GRID_POINTS; ++n) {
    fuzzy::prefetch_ahead(points, n, fuzzy::GRID_POINTS);
    if (matches_query(points[n], query)) {
      out << "Total_Mui = " << tables.total_mui[n] << std::endl;
    }
  }
}

int run_queries(fuzzy::RuleTables &tables, std::istream &in, std::ostream &out, std::ostream &err) {
  std::streambuf *input = in.rdbuf();
  if (input == nullptr) {
    return exit_input_fault;
  }
  TokenBuffer token{};
  bool any_rejected = false;
  for (;;) {
    QueryValues values;
    switch (read_cycle_input(*input, out, err, token, values)) {
    case CycleInput::complete:
      answer_query(tables, values.speed, values.distance, values.brake, out);
      break;
    case CycleInput::rejected:
      any_rejected = true;
      break;
    case CycleInput::ended_before_query:
      // Leaves the user's shell prompt on a line of its own.
      out << std::endl;
      return any_rejected ? exit_input_fault : exit_all_read;
    case CycleInput::ended_within_query:
      err << "input ended before the query was complete" << std::endl;
      out << std::endl;
      return exit_input_fault;
    }
    out << std::endl;
    // Nobody reads the answers any more; carrying on would only burn input.
    if (!out) {
      return exit_input_fault;
    }
  }
}

int run_query_loop(std::istream &in, std::ostream &out, std::ostream &err) {
  fuzzy::RuleTables tables;
  try {
    tables = fuzzy::build_rule_tables();
  } catch (const std::bad_alloc &) {
    // Before the first prompt, so nothing has reached standard output.
    err << "cannot allocate memory for the rule tables (about 54 MB)" << std::endl;
    return exit_no_memory;
  }
  return run_queries(tables, in, out, err);
}

} // namespace console
