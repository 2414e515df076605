// A rule file's rule base as the --rules modes use it: the rule base, the
// memory its evaluation needs, made once so that no query allocates, and the
// values of the query being answered.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "fuzzy_brake/rule_base.hpp"
#include "fuzzy_brake/rule_base_workings.hpp"

namespace console {

struct LoadedRules {
  fuzzy_brake::RuleBasePtr rule_base;
  fuzzy_brake::RuleBaseWorkspacePtr workspace;
  std::span<const fuzzy_brake::RuleBaseVariable> input_variables;
  std::span<const fuzzy_brake::RuleBaseOutput> output_variables;
  std::vector<double> strengths; // one for each rule
  std::vector<double> inputs;    // one for each input, in declaration order
  std::vector<double> outputs;   // one for each output: a value, or a crisp value
  // Each output's value by each method asked for, output after output; sized
  // at the first crisp answer.
  std::vector<std::optional<double>> crisp_values;
};

// Null rule_base and workspace where the memory is refused.
LoadedRules load_rules(fuzzy_brake::RuleBasePtr rule_base);

const fuzzy_brake::RuleBaseContents &contents(const LoadedRules &rules) noexcept;

// The methods a crisp mode answers with, each output's own where none was
// named: one entry of none, or the methods asked for.
struct RuleMethods {
  std::vector<std::optional<fuzzy_brake::RuleMethod>> methods;
  bool named_each; // several, each line naming its method
};

// This program's name of a method (centroid, bisector, mom, som, lom, cogs).
std::string_view method_name(fuzzy_brake::RuleMethod method) noexcept;

// The name IEC 61131-7 gives it (COG, COA, MM, LM, RM, COGS).
std::string_view standard_name(fuzzy_brake::RuleMethod method) noexcept;

// True where the output can be given by the method: COGS of singletons,
// an area of point lists; the output's own method where none.
bool takes_method(const fuzzy_brake::RuleBaseOutput &output,
                  std::optional<fuzzy_brake::RuleMethod> method) noexcept;

// Evaluates the rules at `rules.inputs`: false when one lies outside its range.
bool evaluate_strengths(LoadedRules &rules) noexcept;

// An output's crisp value by a method, from the strengths, into `value`: none
// where it has none. False where the memory for its set was refused.
bool crisp_value(LoadedRules &rules, std::size_t output,
                 std::optional<fuzzy_brake::RuleMethod> method,
                 std::optional<double> &value) noexcept;

} // namespace console
