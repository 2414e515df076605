// What --explain adds to an answer, for a learner: the grid point and both
// rules as the tables hold them, or, when no point matches, which typed value
// is off the grid.
#pragma once

#include <iosfwd>

#include "fuzzy/rule_tables.hpp"

namespace console {

// How much a session writes for each query.
enum class Detail {
  degree,    // the result line alone
  explained, // the result line and how it came about
};

// Three indented lines after a result: the point's coordinates, then each
// rule's degrees and output, all from the records the result came from. Every
// number is in the stream's default format, as the degree itself is.
void write_explanation(std::ostream &out, const fuzzy::GridPoint &rule1_point,
                       const fuzzy::GridPoint &rule2_point);

// The line that stands in for the result of a query that matches no point:
// the first value, in the order speed, distance, brake, that is off the grid,
// and that variable's range. The value is shown truncated, or as read when it
// has no 32-bit truncation. Nothing when every value is on the grid.
void write_off_grid(std::ostream &out, double speed, double distance, double brake);

} // namespace console
