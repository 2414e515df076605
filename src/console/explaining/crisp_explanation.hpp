// What --explain adds to a crisp brake level, for a learner who checks every
// number by hand: each rule's strength, the corners of the combined set, the
// method's own arithmetic and a text plot of the set with the answer marked;
// or, when no rule fires, why.
#pragma once

#include <iosfwd>
#include <span>

#include "console/modes/crisp_methods.hpp"
#include "fuzzy/combined_set.hpp"
#include "fuzzy/crisp_level.hpp"

namespace console {

// The lines after the levels, every number in the stream's default format but
// the values, which are shown in full, as read: one line of arithmetic for
// each method, and one plot with each level marked under it.
void write_crisp_explanation(std::ostream &out, double speed, double distance,
                             const fuzzy::CombinedSet &set, MethodList methods,
                             std::span<const double> levels);

// The line that stands in for a crisp level when no rule fires: which value
// lies outside which set, for each rule.
void write_no_rule_fires(std::ostream &out, double speed, double distance,
                         const fuzzy::CombinedSet &set);

// The plot alone: B over the brake range, one column for every 0.2, scaled so
// that its top row is B's height, with the level marked under its axis.
void write_set_plot(std::ostream &out, const fuzzy::CombinedSet &set, fuzzy::CrispMethod method,
                    double level);
void write_set_plot(std::ostream &out, const fuzzy::CombinedSet &set, MethodList methods,
                    std::span<const double> levels);

} // namespace console
