// What the command line asks of the program: a session, its help or its version.
#pragma once

#include <span>
#include <string_view>

namespace console {

enum class Request { session, help, version, refused };

struct CommandLine {
  Request request;
  std::string_view refused_argument; // set when the request is refused
};

// `arguments` leaves out the program's name. No argument asks for a session;
// --help and --version ask for those. Any other argument, wherever it stands,
// is refused, so that a file name is never silently ignored. With only
// --help and --version given, the first of them decides.
CommandLine read_command_line(std::span<const char *const> arguments) noexcept;

} // namespace console
