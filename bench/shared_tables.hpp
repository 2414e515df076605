// The rule tables built once for every benchmark of the process.
#pragma once

#include "fuzzy/rule_tables.hpp"

namespace bench {

inline fuzzy::RuleTables &shared_tables() {
  static fuzzy::RuleTables tables = fuzzy::build_rule_tables().value();
  return tables;
}

} // namespace bench
