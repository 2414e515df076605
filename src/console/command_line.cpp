#include "console/command_line.hpp"

namespace console {
namespace {

constexpr std::string_view end_of_options = "--";

struct OptionsSeen {
  bool help = false;
  bool version = false;
  bool explain = false;
  bool table = false;
};

// False when `argument` is no option of the program.
bool note_option(std::string_view argument, OptionsSeen &seen) noexcept {
  if (argument == "--help") {
    seen.help = true;
  } else if (argument == "--version") {
    seen.version = true;
  } else if (argument == "--explain") {
    seen.explain = true;
  } else if (argument == "--table") {
    seen.table = true;
  } else {
    return false;
  }
  return true;
}

Request requested(const OptionsSeen &seen) noexcept {
  if (seen.help) {
    return Request::help;
  }
  if (seen.version) {
    return Request::version;
  }
  if (seen.table && seen.explain) {
    return Request::conflicting_options;
  }
  if (seen.table) {
    return Request::table;
  }
  return seen.explain ? Request::explained_session : Request::session;
}

} // namespace

CommandLine read_command_line(std::span<const char *const> arguments) noexcept {
  OptionsSeen seen;
  bool options_ended = false;
  for (const std::string_view argument : arguments) {
    if (!options_ended && argument == end_of_options) {
      options_ended = true;
    } else if (options_ended || !note_option(argument, seen)) {
      return {Request::unexpected_argument, argument};
    }
  }
  return {requested(seen), {}};
}

} // namespace console
