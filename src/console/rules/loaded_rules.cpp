#include "console/rules/loaded_rules.hpp"

#include <array>
#include <utility>

namespace console {

LoadedRules load_rules(fuzzy::Controller controller) {
  LoadedRules rules{std::move(controller), {}, {}, {}, {}, {}};
  rules.scratch = fuzzy::make_scratch(rules.controller);
  rules.strengths.assign(rules.controller.rules.size(), 0.0);
  rules.inputs.assign(rules.controller.inputs.size(), 0.0);
  rules.outputs.assign(rules.controller.outputs.size(), 0.0);
  return rules;
}

namespace {

struct MethodNames {
  std::string_view ours;
  std::string_view standard;
};

// Indexed by Defuzzifier.
constexpr std::array<MethodNames, 6> method_names{{{"centroid", "COG"},
                                                   {"bisector", "COA"},
                                                   {"mom", "MM"},
                                                   {"som", "LM"},
                                                   {"lom", "RM"},
                                                   {"cogs", "COGS"}}};

} // namespace

std::string_view defuzzifier_name(fuzzy::Defuzzifier method) noexcept {
  return method_names[static_cast<std::size_t>(method)].ours;
}

std::string_view standard_name(fuzzy::Defuzzifier method) noexcept {
  return method_names[static_cast<std::size_t>(method)].standard;
}

bool evaluate_strengths(LoadedRules &rules) noexcept {
  return fuzzy::rule_strengths(rules.controller, rules.inputs, rules.strengths, rules.scratch);
}

} // namespace console
