// A rule file's rule base as the --rules modes use it: the controller, and
// the memory its evaluation needs, made once, so that no query allocates.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "fuzzy/rules/controller.hpp"
#include "fuzzy/rules/controller_evaluation.hpp"

namespace console {

struct LoadedRules {
  fuzzy::Controller controller;
  fuzzy::ControllerScratch scratch;
  std::vector<double> strengths; // one for each rule
  std::vector<double> inputs;    // one for each input, in declaration order
  std::vector<double> outputs;   // one for each output: a value, or a crisp value
  // Each output's value by each method asked for, output after output; sized
  // at the first crisp answer.
  std::vector<std::optional<double>> crisp_values;
};

LoadedRules load_rules(fuzzy::Controller controller);

// The methods a crisp mode answers with, each output's own where none was
// named: one entry of none, or the methods asked for.
struct RuleMethods {
  std::vector<std::optional<fuzzy::Defuzzifier>> methods;
  bool named_each; // several, each line naming its method
};

// This program's name of a method (centroid, bisector, mom, som, lom, cogs).
std::string_view defuzzifier_name(fuzzy::Defuzzifier method) noexcept;

// The name IEC 61131-7 gives it (COG, COA, MM, LM, RM, COGS).
std::string_view standard_name(fuzzy::Defuzzifier method) noexcept;

// Evaluates the rules at `rules.inputs`: false when one lies outside its range.
bool evaluate_strengths(LoadedRules &rules) noexcept;

} // namespace console
