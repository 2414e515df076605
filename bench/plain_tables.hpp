// The rule tables built plainly, for the plain programs the benchmarks hold
// the program against: the same tables in the same memory, filled by the four
// start-up passes with each set written out as its formula.
#pragma once

#include "fuzzy/rule_tables.hpp"
#include "plain_passes.hpp"

namespace bench {

inline double triangle_multiplied(double x, double left, double peak, double right, double k) {
  if (x >= left && x <= peak) {
    return 1.0 - (peak - x) * k;
  }
  if (x >= peak && x <= right) {
    return 1.0 - (x - peak) * k;
  }
  return 0.0;
}

inline double triangle_divided(double x, double left, double peak, double right, double k) {
  if (x >= left && x <= peak) {
    return 1.0 - (peak - x) / k;
  }
  if (x >= peak && x <= right) {
    return 1.0 - (x - peak) / k;
  }
  return 0.0;
}

inline double fire(double a, double b, double c) { return (b >= a ? a : b) * c; }

inline void fill(fuzzy::GridPoint *points, double speed_peak, double distance_peak,
                 double brake_peak) {
  bench::plain_coordinates(points);
  for (std::size_t n = 0; n < fuzzy::GRID_POINTS; ++n) {
    fuzzy::GridPoint &p = points[n];
    p.mui_speed = triangle_multiplied(p.speed, speed_peak - 8, speed_peak, speed_peak + 8, 0.125);
    p.mui_distance =
        triangle_divided(p.distance, distance_peak - 200, distance_peak, distance_peak + 200, 200);
    p.mui_brake = triangle_multiplied(p.brake, brake_peak - 2, brake_peak, brake_peak + 2, 0.5);
    p.mui_rule = fire(p.mui_speed, p.mui_distance, p.mui_brake);
  }
}

// False when the memory is refused.
inline bool build_plain_tables(fuzzy::RuleTables &tables) {
  tables.rule1_points = fuzzy::allocate_table<fuzzy::GridPoint>(fuzzy::GRID_POINTS);
  tables.rule2_points = fuzzy::allocate_table<fuzzy::GridPoint>(fuzzy::GRID_POINTS);
  tables.total_mui = fuzzy::allocate_table<double>(fuzzy::GRID_POINTS);
  if (!tables.rule1_points || !tables.rule2_points || !tables.total_mui) {
    return false;
  }
  fill(tables.rule1_points.get(), 20, 700, 4);
  fill(tables.rule2_points.get(), 28, 500, 5);
  return true;
}

} // namespace bench
