// What --explain adds to an answer from a rule file, as it does to the
// built-in one's: the values, the inputs' degrees in every term a rule uses,
// each rule's arithmetic to its strength; then each output's set at its value,
// or, crisp, its corners, the method's arithmetic and a text plot.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <span>

#include "console/rules/loaded_rules.hpp"

namespace console {

// The values as read, the degrees and the rules, from rules.inputs and
// rules.strengths.
void write_rules_reasoning(std::ostream &out, const LoadedRules &rules);

// An output's set at its value: "brake at 4: max(0.5 * brake_4 1, ...) = 0.5".
void write_output_degree(std::ostream &out, const LoadedRules &rules, std::size_t output, double x,
                         double mui);

// An output's set, its corners, the arithmetic of each method it takes and a
// plot with each value marked; or why it has no value. False where the
// memory for its set was refused.
bool write_crisp_reasoning(std::ostream &out, LoadedRules &rules, std::size_t output,
                           std::span<const std::optional<fuzzy_brake::RuleMethod>> methods,
                           std::span<const std::optional<double>> values);

// The line that stands in for an answer when a value lies outside its
// variable's range: the first such value, in full, and the range.
void write_rules_outside(std::ostream &out, const LoadedRules &rules,
                         std::span<const double> output_values);

} // namespace console
