// Reading a rule file in the Fuzzy Control Language of IEC 61131-7 into a
// Controller, strictly: the whole file is checked, and every error found (up
// to most_reported_errors) comes back with its line and column.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "fuzzy/rules/controller.hpp"

namespace fuzzy {

struct RuleFileError {
  std::size_t line;   // from 1; 0 for the file as a whole (missing, too large)
  std::size_t column; // from 1
  std::string message;
};

inline constexpr std::size_t most_reported_errors = 20;
// A rule base of thousands of rules is a few hundred KiB.
inline constexpr std::size_t largest_rule_file = std::size_t{16} << 20;

struct RuleFileReading {
  Controller controller; // complete only where there are no errors
  std::vector<RuleFileError> errors;
};

// The rule base a text holds.
RuleFileReading read_rule_text(std::string_view text);

// The rule base in a file: missing, unreadable, not text (a NUL or another
// control character) or larger than largest_rule_file are errors too.
RuleFileReading read_rule_file(const std::string &path);

} // namespace fuzzy
