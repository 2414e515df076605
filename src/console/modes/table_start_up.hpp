// The rule tables built at start-up for every mode that reads them (the
// session, --csv and --table), and the message when their memory is refused.
#pragma once

#include <optional>

#include "console/console_streams.hpp"
#include "fuzzy/rule_tables.hpp"

namespace console {

// Builds the rule tables, writing nothing; when they cannot be allocated, says
// so on `err` and gives nothing.
std::optional<fuzzy::RuleTables> build_tables_or_report(const ConsoleStreams &streams);

} // namespace console
