#include "console/program.hpp"

#include "console/command_line.hpp"
#include "console/diagnostic.hpp"
#include "console/exit_status.hpp"
#include "console/query_loop.hpp"
#include "console/quoted_token.hpp"

#ifndef FUZZY_BRAKE_VERSION
#error "FUZZY_BRAKE_VERSION must name the project's version"
#endif

namespace console {
namespace {

#if defined(_WIN32)
#define FUZZY_BRAKE_END_OF_INPUT "Ctrl-Z then Enter"
#define FUZZY_BRAKE_MANUAL "fuzzy_brake.txt, beside the program"
#else
#define FUZZY_BRAKE_END_OF_INPUT "Ctrl-D"
#define FUZZY_BRAKE_MANUAL "man fuzzy_brake"
#endif

void refuse(const ConsoleStreams &streams, std::string_view argument) {
  // Both lines in one write, so that they stay together on a shared stderr.
  Diagnostic line = start_diagnostic();
  append(line, "unexpected argument ");
  append(line, quoted_text(quote_token(argument, '\'')));
  append(line, "\n");
  append(line, diagnostic_prefix);
  append(line, "Try 'fuzzy_brake --help' for more information.");
  write_diagnostic(streams.err, line);
}

int print(const ConsoleStreams &streams, std::string_view text) {
  return write_out(streams, text) ? exit_all_read : exit_fault;
}

} // namespace

const char *const help_text =
    "Usage: fuzzy_brake [--help | --version]\n"
    "Evaluates a two-rule fuzzy rule base for braking. Asks, cycle after cycle, for\n"
    "a speed (0-40), a distance (0-1000) and a brake level (0-10), and prints the\n"
    "combined degree Total_Mui of the grid point the three values truncate to.\n"
    "\n"
    "Values are typed at the prompts, or read from a file or a pipe:\n"
    "  fuzzy_brake < queries.txt\n"
    "Input ends with the end of the file, or " FUZZY_BRAKE_END_OF_INPUT " at the first prompt.\n"
    "\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "Exit status: 0 when every value was read; 1 when a value was rejected, the\n"
    "last query was cut off, or a read or a write failed; 2 for an argument it\n"
    "does not take, or when the rule tables could not be allocated.\n"
    "\n"
    "The manual: " FUZZY_BRAKE_MANUAL "\n";

int run_program(std::span<const char *const> arguments, const ConsoleStreams &streams) {
  const CommandLine command_line = read_command_line(arguments);
  switch (command_line.request) {
  case Request::help:
    return print(streams, help_text);
  case Request::version:
    return print(streams, "fuzzy_brake " FUZZY_BRAKE_VERSION "\n");
  case Request::refused:
    refuse(streams, command_line.refused_argument);
    return exit_usage;
  case Request::session:
    break;
  }
  return run_query_loop(streams);
}

} // namespace console
