// --csv with --rules: one row for each line of values, in the file's own
// names, as the built-in rule base's line mode writes them: a header by
// name, separated by commas, semicolons, tabs or blanks, a status for each row.
#pragma once

#include "console/console_streams.hpp"
#include "console/rules/loaded_rules.hpp"

namespace console {

// Rows of the inputs, each output's value, its degree and a status (ok,
// outside, rejected); crisp, of the inputs, each output's crisp value and a
// status (ok, no_rule, outside, rejected). Returns the exit status.
int run_rules_csv(LoadedRules &rules, const RuleMethods *crisp, bool full_precision,
                  const ConsoleStreams &streams);

} // namespace console
