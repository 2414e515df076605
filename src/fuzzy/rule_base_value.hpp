// What the public rule base and its workspace hold: the controller a rule
// file gave, its description as the public headers name it, and the memory
// of one thread's evaluations.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "fuzzy/rules/controller.hpp"
#include "fuzzy/rules/controller_evaluation.hpp"
#include "fuzzy_brake/rule_base.hpp"
#include "fuzzy_brake/rule_base_workings.hpp"

namespace fuzzy_brake {
inline namespace FUZZY_BRAKE_ABI {

struct RuleBase {
  fuzzy::Controller controller;
  std::vector<RuleBaseVariable> inputs;
  std::vector<RuleBaseOutput> outputs;
  RuleBaseContents contents;
};

struct RuleBaseWorkspace {
  fuzzy::ControllerScratch scratch;
  std::vector<double> strengths;
  std::vector<RuleBaseCorner> corners; // the last set's, as the public header names them
};

fuzzy::Defuzzifier as_defuzzifier(RuleMethod method) noexcept;

// One output's crisp value by the method (its own where none), NaN where it
// has none or the method does not fit; throws std::bad_alloc where the set's
// corners find no memory.
double crisp_value(const RuleBase &rule_base, std::size_t output, std::span<const double> strengths,
                   std::optional<RuleMethod> method, fuzzy::ControllerScratch &scratch);

// The contents of a controller, as the public header names them.
RuleBaseContents contents_of(const fuzzy::Controller &controller);

} // namespace FUZZY_BRAKE_ABI
} // namespace fuzzy_brake
