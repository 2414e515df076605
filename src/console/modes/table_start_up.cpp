#include "console/modes/table_start_up.hpp"

namespace console {

std::optional<fuzzy::RuleTables> build_tables_or_report(const ConsoleStreams &streams) {
  std::optional<fuzzy::RuleTables> tables = fuzzy::build_rule_tables();
  if (!tables) {
    // Before anything is read, so nothing has reached standard output.
    report(streams, "cannot allocate memory for the rule tables (about 54 MB)");
  }
  return tables;
}

} // namespace console
