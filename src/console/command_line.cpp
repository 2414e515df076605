#include "console/command_line.hpp"

#include <algorithm>
#include <array>

namespace console {
namespace {

constexpr std::string_view end_of_options = "--";

struct OptionsSeen {
  bool help = false;
  bool version = false;
  bool explain = false;
  bool exact = false;
  bool csv = false;
  bool table = false;
  std::string_view stray; // the first argument that is no option of the program
  bool any_stray = false;
};

struct Option {
  std::string_view name;
  bool OptionsSeen::*seen;
};

constexpr std::array<Option, 6> options{{
    {"--help", &OptionsSeen::help},
    {"--version", &OptionsSeen::version},
    {"--explain", &OptionsSeen::explain},
    {"--exact", &OptionsSeen::exact},
    {"--csv", &OptionsSeen::csv},
    {"--table", &OptionsSeen::table},
}};

// False when `argument` is no option of the program.
bool note_option(std::string_view argument, OptionsSeen &seen) noexcept {
  const auto *const option = std::find_if(options.begin(), options.end(),
                                          [&](const Option &o) { return o.name == argument; });
  if (option == options.end()) {
    return false;
  }
  seen.*option->seen = true;
  return true;
}

struct Conflict {
  bool OptionsSeen::*first;
  bool OptionsSeen::*second;
  std::string_view first_name;
  std::string_view second_name;
};

// Checked in this order; the first that applies is the one named.
constexpr std::array<Conflict, 4> conflicts{{
    {&OptionsSeen::explain, &OptionsSeen::table, "--explain", "--table"},
    {&OptionsSeen::exact, &OptionsSeen::table, "--exact", "--table"},
    {&OptionsSeen::csv, &OptionsSeen::table, "--csv", "--table"},
    {&OptionsSeen::explain, &OptionsSeen::csv, "--explain", "--csv"},
}};

CommandLine requested(const OptionsSeen &seen) noexcept {
  if (seen.help) {
    return {Request::help};
  }
  if (seen.version) {
    return {Request::version};
  }
  if (seen.any_stray) {
    return {.request = Request::unexpected_argument, .refused_argument = seen.stray};
  }
  for (const Conflict &conflict : conflicts) {
    if (seen.*conflict.first && seen.*conflict.second) {
      return {.request = Request::conflicting_options,
              .conflict_first = conflict.first_name,
              .conflict_second = conflict.second_name};
    }
  }
  if (seen.table) {
    return {Request::table};
  }
  return {.request = seen.csv ? Request::csv : Request::session,
          .explained = seen.explain,
          .exact = seen.exact};
}

} // namespace

CommandLine read_command_line(std::span<const char *const> arguments) noexcept {
  OptionsSeen seen;
  bool options_ended = false;
  for (const std::string_view argument : arguments) {
    if (!options_ended && argument == end_of_options) {
      options_ended = true;
    } else if ((options_ended || !note_option(argument, seen)) && !seen.any_stray) {
      seen.stray = argument;
      seen.any_stray = true;
    }
  }
  return requested(seen);
}

} // namespace console
