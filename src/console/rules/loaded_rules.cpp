/*
 * Turns an owned rule base into what a query needs, then wraps the library calls that answer one.
 * load_rules makes the workspace and sizes the value vectors once. evaluate_strengths reads the
 * inputs a caller has stored and fills the strengths; crisp_value works from those strengths, so
 * it has to come after.
 */
#include "console/rules/loaded_rules.hpp"

#include <array>
#include <cmath>
#include <utility>

namespace console {

LoadedRules load_rules(fuzzy_brake::RuleBasePtr rule_base) {
  LoadedRules rules{};
  if (rule_base == nullptr) {
    return rules;
  }
  // A refused workspace returns early with rule_base still null, and that is the field
  // run_rule_file tests.
  rules.workspace = fuzzy_brake::make_workspace(*rule_base);
  if (rules.workspace == nullptr) {
    return rules;
  }
  rules.input_variables = fuzzy_brake::rule_base_inputs(*rule_base);
  rules.output_variables = fuzzy_brake::rule_base_outputs(*rule_base);
  rules.strengths.assign(fuzzy_brake::rule_base_contents(*rule_base).rules.size(), 0.0);
  rules.inputs.assign(rules.input_variables.size(), 0.0);
  rules.outputs.assign(rules.output_variables.size(), 0.0);
  // Moved last, because the calls above still read the rule base through the parameter.
  rules.rule_base = std::move(rule_base);
  return rules;
}

const fuzzy_brake::RuleBaseContents &contents(const LoadedRules &rules) noexcept {
  return fuzzy_brake::rule_base_contents(*rules.rule_base);
}

namespace {

struct MethodNames {
  std::string_view ours;
  std::string_view standard;
};

// Indexed by RuleMethod.
constexpr std::array<MethodNames, 6> method_names{{{"centroid", "COG"},
                                                   {"bisector", "COA"},
                                                   {"mom", "MM"},
                                                   {"som", "LM"},
                                                   {"lom", "RM"},
                                                   {"cogs", "COGS"}}};

} // namespace

std::string_view method_name(fuzzy_brake::RuleMethod method) noexcept {
  // The enum's value is the index and is not checked, so a method added to RuleMethod needs its
  // row at the same position.
  return method_names[static_cast<std::size_t>(method)].ours;
}

std::string_view standard_name(fuzzy_brake::RuleMethod method) noexcept {
  return method_names[static_cast<std::size_t>(method)].standard;
}

bool takes_method(const fuzzy_brake::RuleBaseOutput &output,
                  std::optional<fuzzy_brake::RuleMethod> method) noexcept {
  return fuzzy_brake::rule_method_fits(output, method.value_or(output.method));
}

bool evaluate_strengths(LoadedRules &rules) noexcept {
  return fuzzy_brake::rule_base_strengths(*rules.rule_base, *rules.workspace, rules.inputs,
                                          rules.strengths);
}

bool crisp_value(LoadedRules &rules, std::size_t output,
                 std::optional<fuzzy_brake::RuleMethod> method,
                 std::optional<double> &value) noexcept {
  const fuzzy_brake::OutputValue got = fuzzy_brake::output_crisp(*rules.rule_base, *rules.workspace,
                                                                 output, rules.strengths, method);
  // NaN is how the library says an output has no value. `value` is overwritten even when the call
  // fails, so test the return value first.
  value = std::isnan(got.value) ? std::nullopt : std::optional<double>(got.value);
  return got.made;
}

} // namespace console
