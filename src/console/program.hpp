// The program's entry: its command line, then a session on the console.
#pragma once

#include <span>

#include "console/console_streams.hpp"

namespace console {

// The usage text that --help prints.
extern const char *const help_text;

// Answers --help and --version on `out`, refuses any other argument with a
// message on `err` before anything is built, and otherwise runs a session.
// Returns the exit status.
int run_program(std::span<const char *const> arguments, const ConsoleStreams &streams);

} // namespace console
