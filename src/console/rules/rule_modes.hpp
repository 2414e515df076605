// The modes with --rules: the file read and checked whole before any query,
// its errors named, then its summary, its session or its line mode.
#pragma once

#include "console/command_line.hpp"
#include "console/console_streams.hpp"

namespace console {

// Exit status 2 for a file that cannot be read or holds errors, each on its
// own line: "fuzzy_brake: FILE:LINE:COLUMN: message".
int run_rule_file(const ConsoleStreams &streams, const CommandLine &command_line);

} // namespace console
