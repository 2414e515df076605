// The console front end: prompt for speed, distance and brake, cycle after
// cycle, and print the combined degree of the grid point they truncate to.
#pragma once

#include <iosfwd>

#include "fuzzy/rule_tables.hpp"

namespace console {

// Exit statuses of the loop.
inline constexpr int exit_all_read = 0;    // input ended between queries, every value read
inline constexpr int exit_input_fault = 1; // a value was rejected or the last query was cut off
inline constexpr int exit_no_memory = 2;   // the rule tables could not be allocated

// Brings total_mui up to date, then writes "Total_Mui = <degree>" and a line end
// for every point of rule1_points that matches the query (at most one does).
void answer_query(fuzzy::RuleTables &tables, double speed, double distance, double brake,
                  std::ostream &out);

// Runs query cycles on `in` until it ends or `out` fails; rejected values and an
// incomplete last query are reported on `err`. Returns the exit status.
int run_queries(fuzzy::RuleTables &tables, std::istream &in, std::ostream &out, std::ostream &err);

// Builds the rule tables, writing nothing, then runs the query cycles. When the
// tables cannot be allocated, says so on `err` and returns exit_no_memory.
int run_query_loop(std::istream &in, std::ostream &out, std::ostream &err);

} // namespace console
