// What the command line asks of the program: a session (plain or explained),
// the whole grid as a table, its help or its version.
#pragma once

#include <span>
#include <string_view>

namespace console {

enum class Request {
  session,
  explained_session, // --explain: each answer followed by how it came about
  table,             // --table: every grid point as CSV, no input read
  help,
  version,
  unexpected_argument, // refused: an argument the program does not take
  conflicting_options, // refused: --table with --explain
};

struct CommandLine {
  Request request;
  std::string_view refused_argument; // set for unexpected_argument
};

// `arguments` leaves out the program's name. The options are --help,
// --version, --explain and --table; "--" ends them. Any other argument, and
// any argument after "--" (the program takes no operands), is refused
// wherever it stands, so that a file name is never silently ignored; the
// first such argument is named. Otherwise --help wins over every other
// option and --version over the rest; --table and --explain exclude each
// other. An option may be repeated.
CommandLine read_command_line(std::span<const char *const> arguments) noexcept;

} // namespace console
