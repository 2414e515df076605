// The console front end: prompt for speed, distance and brake, cycle after
// cycle, and print the combined degree of the grid point they truncate to, or,
// with --exact, of the values themselves; or, with --crisp, prompt for speed
// and distance and print the crisp brake level.
#pragma once

#include <iosfwd>

#include "console/console_streams.hpp"
#include "console/exit_status.hpp"
#include "console/explaining/explanation.hpp"
#include "console/modes/crisp_methods.hpp"
#include "console/modes/read_ahead_trial.hpp"
#include "fuzzy/crisp_level.hpp"
#include "fuzzy/rule_tables.hpp"

namespace console {

// Brings total_mui up to date, then writes "Total_Mui = <degree>" and a line end
// for every point of rule1_points that matches the query (at most one does).
// Explained, the point, both rules and their maximum follow the result, and a
// query that matches no point gets a line that says why. With a trial, the
// passes read the way it says, and while it decides they are timed for it;
// without, they read ahead.
void answer_query(fuzzy::RuleTables &tables, double speed, double distance, double brake,
                  std::ostream &out, Detail detail = Detail::degree,
                  ReadAheadTrial *trial = nullptr);

// Writes "Total_Mui = <degree>" and a line end for the rules evaluated at the
// values themselves, when each lies within its variable's range. Explained,
// the values, both rules and their maximum follow, and a value outside its
// range gets a line that says so.
void answer_exact_query(double speed, double distance, double brake, std::ostream &out,
                        Detail detail = Detail::degree);

// Writes "Brake = <level>" and a line end for the crisp brake level at the
// speed and distance, when both lie within their ranges and some rule fires.
// Explained, the rules, the combined set, the method's arithmetic and a plot
// follow; without a level, a line says why.
void answer_crisp_query(double speed, double distance, fuzzy::CrispMethod method, std::ostream &out,
                        Detail detail = Detail::degree);

// The same with the level of each method, one line each, naming the method
// ("Brake (bisector) = 4.06351") where there is more than one.
void answer_crisp_levels(double speed, double distance, MethodList methods, std::ostream &out,
                         Detail detail = Detail::degree);

// Runs query cycles until the input ends, a read fails or the output fails.
// Rejected values, an incomplete last query and every failed read or write are
// reported on `err`, one line each. Returns the exit status.
int run_queries(fuzzy::RuleTables &tables, const ConsoleStreams &streams,
                Detail detail = Detail::degree);

// The same cycles, each answered by answer_exact_query: no tables at all.
int run_exact_queries(const ConsoleStreams &streams, Detail detail = Detail::degree);

// Cycles of a speed and a distance, each answered by answer_crisp_query.
int run_crisp_queries(const ConsoleStreams &streams, fuzzy::CrispMethod method,
                      Detail detail = Detail::degree);
int run_crisp_queries(const ConsoleStreams &streams, MethodList methods,
                      Detail detail = Detail::degree);

// Builds the rule tables, then runs the query cycles. When the tables cannot
// be allocated, returns exit_no_memory.
int run_query_loop(const ConsoleStreams &streams, Detail detail = Detail::degree);

} // namespace console
