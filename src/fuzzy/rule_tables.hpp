// Both rules tabulated at every grid point, and their per-query aggregate.
#pragma once

#include <cstddef>
#include <optional>
#include <type_traits>

#include "fuzzy/grid.hpp"
#include "fuzzy/prefetch.hpp"
#include "fuzzy/rule_base.hpp"
#include "fuzzy/table_memory.hpp"
#include "fuzzy_brake/grid_point.hpp"

namespace fuzzy {

// One grid point of one rule table; the library's public type, so that its
// callers read the tables themselves.
using GridPoint = fuzzy_brake::GridPoint;

static_assert(sizeof(GridPoint) == 7 * sizeof(double));
static_assert(offsetof(GridPoint, brake) == 2 * sizeof(double) &&
              offsetof(GridPoint, mui_rule) == 6 * sizeof(double));
static_assert(std::is_standard_layout_v<GridPoint> && std::is_trivially_copyable_v<GridPoint>);

// Three contiguous arrays of GRID_POINTS entries each, in grid_index order.
// Element n of total_mui belongs to point n of both rule tables.
struct RuleTables {
  Table<GridPoint> rule1_points;
  Table<GridPoint> rule2_points;
  Table<double> total_mui;
};

// Allocates the three arrays (about 54 MB) and fills both rule tables;
// total_mui is left for aggregate_total_mui. Nothing when the memory is refused.
std::optional<RuleTables> build_rule_tables() noexcept;

// total_mui[n] = fuzzy_max(rule1_points[n].mui_rule, rule2_points[n].mui_rule) for every n.
void aggregate_total_mui(RuleTables &tables, ReadAhead read_ahead = ReadAhead::ahead) noexcept;

} // namespace fuzzy
