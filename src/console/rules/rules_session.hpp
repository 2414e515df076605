// The session of a rule file's rule base: "Input NAME: " for each input, then
// each output's value, cycle after cycle, answered with the degree of each
// output's set there; or, crisp, the inputs alone, answered with each
// output's crisp value.
#pragma once

#include "console/console_streams.hpp"
#include "console/explaining/detail.hpp"
#include "console/rules/loaded_rules.hpp"

namespace console {

// Runs the cycles until the input ends, a read fails or the output fails;
// `crisp` null asks for degrees. Returns the exit status.
int run_rules_session(LoadedRules &rules, const RuleMethods *crisp, Detail detail,
                      const ConsoleStreams &streams);

// One answer, to `out`, from rules.inputs (and, for degrees, `output_values`):
// false where the memory for an output's set was refused.
bool answer_rule_degrees(LoadedRules &rules, std::span<const double> output_values,
                         std::ostream &out, Detail detail);
bool answer_rule_values(LoadedRules &rules, const RuleMethods &crisp, std::ostream &out,
                        Detail detail);

} // namespace console
