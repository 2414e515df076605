// --check with --rules: what a rule file holds, as the program reads it, for
// a user who checks the file before using it.
#pragma once

#include <iosfwd>

#include "fuzzy_brake/rule_base.hpp"

namespace console {

// The function block and its counts, then each variable with its range and
// terms, each output with its method, accumulation and default, and the
// rule count.
void write_rules_summary(std::ostream &out, const fuzzy_brake::RuleBase &rule_base);

} // namespace console
