// What a command line with --rules asks of the rule file's modes, in the
// rule base's own terms.
#pragma once

#include "console/command_line.hpp"
#include "console/rules/rule_modes.hpp"

namespace console {

RulesRequest rules_request(const CommandLine &command_line);

} // namespace console
