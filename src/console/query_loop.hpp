// The console front end: prompt for speed, distance and brake, cycle after
// cycle, and print the combined degree of the grid point they truncate to.
#pragma once

#include <cstdio>
#include <iosfwd>

#include "fuzzy/rule_tables.hpp"

namespace console {

// Exit statuses of the loop.
inline constexpr int exit_all_read = 0; // input ended between queries, every value read
// A value was rejected, the last query was cut off, or a read or a write failed.
inline constexpr int exit_fault = 1;
inline constexpr int exit_no_memory = 2; // the rule tables could not be allocated

// Where a session reads and writes.
struct ConsoleStreams {
  std::istream &in;
  std::ostream &out;
  std::ostream &err;
  // The C stream behind `in` when there is one (stdin behind std::cin). Its
  // stream buffer answers a failed read as end of input; only the C stream's
  // error flag tells the two apart. Null for input held in memory.
  std::FILE *in_file = nullptr;
};

// Brings total_mui up to date, then writes "Total_Mui = <degree>" and a line end
// for every point of rule1_points that matches the query (at most one does).
void answer_query(fuzzy::RuleTables &tables, double speed, double distance, double brake,
                  std::ostream &out);

// Runs query cycles until the input ends, a read fails or the output fails.
// Rejected values, an incomplete last query and every failed read or write are
// reported on `err`, one line each. Returns the exit status.
int run_queries(fuzzy::RuleTables &tables, const ConsoleStreams &streams);

// Builds the rule tables, writing nothing, then runs the query cycles. When the
// tables cannot be allocated, says so on `err` and returns exit_no_memory.
int run_query_loop(const ConsoleStreams &streams);

} // namespace console
