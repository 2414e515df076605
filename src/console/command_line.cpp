#include "console/command_line.hpp"

#include <algorithm>

namespace console {
namespace {

constexpr std::string_view help_option = "--help";
constexpr std::string_view version_option = "--version";

bool is_option(std::string_view argument) noexcept {
  return argument == help_option || argument == version_option;
}

} // namespace

CommandLine read_command_line(std::span<const char *const> arguments) noexcept {
  const auto unknown = std::find_if(arguments.begin(), arguments.end(),
                                    [](const char *argument) { return !is_option(argument); });
  if (unknown != arguments.end()) {
    return {Request::refused, *unknown};
  }
  if (arguments.empty()) {
    return {Request::session, {}};
  }
  return {arguments.front() == help_option ? Request::help : Request::version, {}};
}

} // namespace console
