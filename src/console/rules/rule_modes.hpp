// The modes with --rules: the file read and checked whole before any query,
// its errors named, then its summary, its session or its line mode.
#pragma once

#include <string_view>

#include "console/console_streams.hpp"
#include "console/explaining/detail.hpp"
#include "console/rules/loaded_rules.hpp"

namespace console {

// What the command line asks of a rule file.
struct RulesRequest {
  std::string_view file;
  bool check; // a summary of the file
  bool csv;   // the line mode, not the session
  bool crisp; // crisp values, by `methods`, not degrees
  RuleMethods methods;
  bool full_precision; // with csv
  Detail detail;       // of the session
};

// Exit status 2 for a file that cannot be read or holds errors, each on its
// own line: "fuzzy_brake: FILE:LINE:COLUMN: message".
int run_rule_file(const ConsoleStreams &streams, const RulesRequest &request);

} // namespace console
