// What --explain adds to an answer, for a learner: the grid point (or, with
// --exact, the values) and both rules, then the maximum that combines them;
// or, when there is no answer, which typed value is off the grid or outside
// its range.
#pragma once

#include <iosfwd>

#include "console/explaining/detail.hpp"
#include "fuzzy/rule_evaluation.hpp"
#include "fuzzy/rule_tables.hpp"

namespace console {

// Four indented lines after a result: the point's coordinates, each rule's
// degrees and output, and their maximum, all from the records the result came
// from. Every number is in the stream's default format, as the degree itself is.
void write_explanation(std::ostream &out, const fuzzy::GridPoint &rule1_point,
                       const fuzzy::GridPoint &rule2_point, double total_mui);

// The same for a result evaluated at the values themselves: the values in
// full, as read, then the rules and their maximum at those values.
void write_exact_explanation(std::ostream &out, double speed, double distance, double brake,
                             const fuzzy::RuleBaseDegrees &degrees);

// The line that stands in for the result of a query that matches no point:
// the first value, in the order speed, distance, brake, that is off the grid,
// and that variable's range. The value is shown truncated, or as read when it
// has no 32-bit truncation. Nothing when every value is on the grid.
void write_off_grid(std::ostream &out, double speed, double distance, double brake);

// The line that stands in for an exact result when a value lies outside its
// variable's range: the first such value, in full, and the range. Nothing when
// every value is within its range.
void write_outside(std::ostream &out, double speed, double distance, double brake);

} // namespace console
