// The query and the start-up as the model specifies them, written as plain
// loops over the same tables: the floors the program's own passes are held to.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fuzzy/rule_tables.hpp"

namespace bench {

// Truncation toward zero of a typed value, which may be beyond any int.
inline std::int32_t plain_truncate(double x) noexcept {
  return x > -2147483649.0 && x < 2147483648.0 ? static_cast<std::int32_t>(x) : INT32_MIN;
}

// Both tables into total_mui: the larger of the two rules' outputs at each point.
inline void plain_aggregate(fuzzy::RuleTables &tables) noexcept {
  const fuzzy::GridPoint *rule1 = tables.rule1_points.get();
  const fuzzy::GridPoint *rule2 = tables.rule2_points.get();
  double *total = tables.total_mui.get();
  for (std::size_t n = 0; n < fuzzy::GRID_POINTS; ++n) {
    total[n] = rule2[n].mui_rule < rule1[n].mui_rule ? rule1[n].mui_rule : rule2[n].mui_rule;
  }
}

// Aggregates both tables into total_mui, then scans the first table for the
// point that matches, every point compared: the query's two passes, plainly.
// The stored coordinates are grid values, so a plain cast truncates them.
inline double plain_query(fuzzy::RuleTables &tables, double speed, double distance,
                          double brake) noexcept {
  plain_aggregate(tables);
  const fuzzy::GridPoint *rule1 = tables.rule1_points.get();
  const double *total = tables.total_mui.get();
  double found = -1;
  for (std::size_t n = 0; n < fuzzy::GRID_POINTS; ++n) {
    if (static_cast<std::int32_t>(rule1[n].speed) == plain_truncate(speed) &&
        static_cast<std::int32_t>(rule1[n].distance) == plain_truncate(distance) &&
        static_cast<std::int32_t>(rule1[n].brake) == plain_truncate(brake)) {
      found = total[n];
    }
  }
  return found;
}

// The coordinate pass of the start-up: every point of the grid in order.
inline void plain_coordinates(fuzzy::GridPoint *points) noexcept {
  std::size_t n = 0;
  for (int s = 0; s < fuzzy::SPEED_STEPS; ++s) {
    for (int d = 0; d < fuzzy::DISTANCE_STEPS; ++d) {
      for (int b = 0; b < fuzzy::BRAKE_STEPS; ++b, ++n) {
        points[n].speed = s;
        points[n].distance = d;
        points[n].brake = b;
      }
    }
  }
}

// The four start-up passes in the tables' own memory, with the membership
// functions replaced by trivial arithmetic: what filling the tables costs
// before any fuzzy set is evaluated.
inline fuzzy::RuleTables plain_start_up_passes() {
  fuzzy::RuleTables tables;
  tables.rule1_points = fuzzy::allocate_table<fuzzy::GridPoint>(fuzzy::GRID_POINTS);
  tables.rule2_points = fuzzy::allocate_table<fuzzy::GridPoint>(fuzzy::GRID_POINTS);
  tables.total_mui = fuzzy::allocate_table<double>(fuzzy::GRID_POINTS);
  for (fuzzy::GridPoint *points : {tables.rule1_points.get(), tables.rule2_points.get()}) {
    plain_coordinates(points);
  }
  for (fuzzy::GridPoint *points : {tables.rule1_points.get(), tables.rule2_points.get()}) {
    for (std::size_t n = 0; n < fuzzy::GRID_POINTS; ++n) {
      fuzzy::GridPoint &p = points[n];
      p.mui_speed = p.speed;
      p.mui_distance = p.distance;
      p.mui_brake = p.brake;
      p.mui_rule = p.brake;
    }
  }
  return tables;
}

} // namespace bench
