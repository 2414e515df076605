// What the command line asks of the program: a session (plain, explained or
// exact), the line mode for scripts, the whole grid as a table, its help or
// its version.
#pragma once

#include <span>
#include <string_view>

namespace console {

enum class Request {
  session, // the prompts, cycle after cycle
  csv,     // --csv: one CSV row for each line of queries, no prompts
  table,   // --table: every grid point as CSV, no input read
  help,
  version,
  unexpected_argument, // refused: an argument the program does not take
  conflicting_options, // refused: two options that cannot go together
};

struct CommandLine {
  Request request;
  bool explained = false;              // --explain, with a session
  bool exact = false;                  // --exact, with a session or --csv
  std::string_view refused_argument{}; // set for unexpected_argument
  // Set for conflicting_options: the two options, as the message names them.
  std::string_view conflict_first{};
  std::string_view conflict_second{};
};

// `arguments` leaves out the program's name. The options are --help,
// --version, --explain, --exact, --csv and --table; "--" ends them, and the
// program takes no operands. --help anywhere before "--" wins over everything
// else, a stray argument included, and --version over all but --help. Any
// other argument, and any argument after "--", is then refused, so that a file
// name is never silently ignored; the first such argument is named. Last come
// the options that exclude each other: --table goes with no other, --csv not
// with --explain. An option may be repeated.
CommandLine read_command_line(std::span<const char *const> arguments) noexcept;

} // namespace console
