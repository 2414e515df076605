// What the command line asks of the program: a session (plain, explained,
// exact or crisp), the line mode for scripts, the whole grid (or the control
// surface) as a table, its help or its version.
#pragma once

#include <span>
#include <string_view>

#include "fuzzy/crisp_level.hpp"

namespace console {

enum class Request {
  session, // the prompts, cycle after cycle
  csv,     // --csv: one CSV row for each line of queries, no prompts
  table,   // --table: every grid point as CSV, no input read
  help,
  version,
  unexpected_argument, // refused: an argument the program does not take
  unknown_method,      // refused: --crisp=METHOD with a method it does not know
  needs_csv_or_table,  // refused: --full-precision without --csv or --table
  needs_csv,           // refused: --keep-columns without --csv
  needs_rules,         // refused: --check or --crisp=cogs without --rules
  needs_file,          // refused: --rules with no file after it
  table_of_rules,      // refused: --table with --rules
  conflicting_options, // refused: two options that cannot go together
};

struct CommandLine {
  Request request;
  bool explained = false; // --explain, with a session
  bool exact = false;     // --exact, with a session or --csv
  bool crisp = false;     // --crisp[=METHOD]: the crisp brake level
  fuzzy::CrispMethod method = fuzzy::CrispMethod::centroid; // with crisp
  bool all_methods = false;            // --crisp=all: every method's level, side by side
  bool keep_columns = false;           // --keep-columns, with --csv
  bool full_precision = false;         // --full-precision, with --csv or --table
  bool singletons = false;             // --crisp=cogs: the centroid of singletons, with --rules
  bool method_named = false;           // --crisp=METHOD; --crisp alone takes a rule file's own
  std::string_view rules_file{};       // --rules FILE: a rule file's rule base, not the built-in
  bool check = false;                  // --check, with --rules: a summary of the file
  std::string_view refused_argument{}; // set for unexpected_argument; the method
                                       // alone for unknown_method
  // Set for conflicting_options: the two options, as the message names them.
  std::string_view conflict_first{};
  std::string_view conflict_second{};
};

// `arguments` leaves out the program's name. The options are --help,
// --version, --explain, --exact, --crisp[=METHOD] (METHOD one of the methods,
// by this program's name or by IEC 61131-7's, or all; cogs with --rules),
// --csv, --keep-columns, --table, --full-precision, --rules FILE (or
// --rules=FILE) and --check; "--" ends them, and the program
// takes no operands. --help anywhere before "--" wins over everything else, a stray argument
// included, and --version over all but --help. Any other argument, and any argument after "--", is
// then refused, so that a file name is never silently ignored; the first such argument is named.
// Then a method that --crisp does not know, then
// --full-precision without --csv or --table, then --keep-columns without --csv. Last come the
// options that exclude each other: --table goes with no other but --crisp
// (and --exact beside it, which changes nothing there), --csv not with
// --explain, and two different methods not at all. An option may be repeated.
CommandLine read_command_line(std::span<const char *const> arguments) noexcept;

// The method that an argument the program does not take seems to mean, as a
// learner types it (mom, --mom, MOM for --crisp=mom); empty when none.
std::string_view method_meant(std::string_view argument) noexcept;

} // namespace console
