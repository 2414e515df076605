// A rule base as a value: read from a rule file in the Fuzzy Control
// Language (IEC 61131-7), or the built-in one, and evaluated exactly, as
// fuzzy_brake --rules evaluates it. Errors come back as values, each with its
// line, column and message; nothing here throws.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzzy_brake/fuzzy_brake.hpp"

namespace fuzzy_brake {
inline namespace FUZZY_BRAKE_ABI {

// One error of a rule file, as the program prints it after the file's name:
// "line:column: message"; line 0 for the file as a whole (missing, too large).
struct RuleBaseError {
  std::size_t line;
  std::size_t column;
  std::string message;
};

// The methods, by this program's names; cogs is the centroid of singletons.
enum class RuleMethod { centroid, bisector, mom, som, lom, cogs };

struct RuleBaseVariable {
  std::string name; // as declared
  bool has_range;
  double low; // the RANGE, ends included; for an output without one, its terms' span
  double high;
  std::vector<std::string> terms;
};

struct RuleBaseOutput {
  RuleBaseVariable variable;
  RuleMethod method; // the file's METHOD
  bool has_default;  // false: NC, no value where no rule fires
  double default_value;
};

// Opaque; read through the functions below. A const RuleBase may be evaluated
// from many threads at once, each with a workspace of its own.
struct RuleBase;
struct RuleBaseDeleter {
  void operator()(const RuleBase *rule_base) const noexcept;
};
using RuleBasePtr = std::unique_ptr<const RuleBase, RuleBaseDeleter>;

struct RuleBaseReading {
  RuleBasePtr rule_base; // null where there are errors
  std::vector<RuleBaseError> errors;
};

// A reading stops at this many errors.
inline constexpr std::size_t most_rule_base_errors = 20;

// The rule base a text holds, or its errors.
RuleBaseReading read_rule_base(std::string_view text) noexcept;

// The rule base in a file.
RuleBaseReading read_rule_base_file(const std::string &path) noexcept;

// The built-in rule base, the same value as examples/braking.fcl read; never destroyed.
const RuleBase &builtin_rule_base() noexcept;

std::span<const RuleBaseVariable> rule_base_inputs(const RuleBase &rule_base) noexcept;
std::span<const RuleBaseOutput> rule_base_outputs(const RuleBase &rule_base) noexcept;

// The memory one thread's evaluations need, made once: no call below
// allocates while the sets stay within what it was made for.
struct RuleBaseWorkspace;
struct RuleBaseWorkspaceDeleter {
  void operator()(RuleBaseWorkspace *workspace) const noexcept;
};
using RuleBaseWorkspacePtr = std::unique_ptr<RuleBaseWorkspace, RuleBaseWorkspaceDeleter>;

// Null when the memory is refused.
RuleBaseWorkspacePtr make_workspace(const RuleBase &rule_base) noexcept;

// The degree of each output's set at its value, into `degrees` (one for each
// output). False, every degree NaN, when a value lies outside its variable's
// range, is not finite, or the spans are not one for each input and output.
bool rule_base_degrees(const RuleBase &rule_base, RuleBaseWorkspace &workspace,
                       std::span<const double> inputs, std::span<const double> output_values,
                       std::span<double> degrees) noexcept;

// Each output's crisp value by `method` (its own where none), into `values`:
// NaN where it has none (no rule fires and NC, or the method does not fit its
// terms). False, every value NaN, when an input lies outside its range.
bool rule_base_crisp(const RuleBase &rule_base, RuleBaseWorkspace &workspace,
                     std::span<const double> inputs, std::span<double> values,
                     std::optional<RuleMethod> method = std::nullopt) noexcept;

} // namespace FUZZY_BRAKE_ABI
} // namespace fuzzy_brake
