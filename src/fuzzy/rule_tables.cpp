#include "fuzzy/rule_tables.hpp"

#include "fuzzy/fuzzy_operators.hpp"
#include "fuzzy/prefetch.hpp"
#include "fuzzy/rule_evaluation.hpp"

namespace fuzzy {
namespace {

void fill_coordinates(GridPoint *points) noexcept {
  std::size_t n = 0;
  for (int s = 0; s < SPEED_STEPS; ++s) {
    for (int d = 0; d < DISTANCE_STEPS; ++d) {
      for (int b = 0; b < BRAKE_STEPS; ++b, ++n) {
        points[n].speed = s;
        points[n].distance = d;
        points[n].brake = b;
      }
    }
  }
}

// The rule is a template argument so that its sets' feet, peaks and slopes are
// constants in the loop rather than loads and a branch on the slope's form.
// Each point is evaluated as --exact evaluates any values, so the two agree
// to the bit by construction.
template <const Rule &rule> void fill_rule(GridPoint *points) noexcept {
  for (std::size_t n = 0; n < GRID_POINTS; ++n) {
    prefetch_ahead(points, n, GRID_POINTS);
    GridPoint &p = points[n];
    const RuleDegrees degrees = evaluate_rule(rule, p.speed, p.distance, p.brake);
    p.mui_speed = degrees.mui_speed;
    p.mui_distance = degrees.mui_distance;
    p.mui_brake = degrees.mui_brake;
    p.mui_rule = degrees.mui_rule;
  }
}

} // namespace

std::optional<RuleTables> build_rule_tables() noexcept {
  // Uninitialised on purpose: every byte is written below, and zeroing 54 MB
  // first would cost as much again.
  RuleTables tables;
  tables.rule1_points = allocate_table<GridPoint>(GRID_POINTS);
  tables.rule2_points = allocate_table<GridPoint>(GRID_POINTS);
  tables.total_mui = allocate_table<double>(GRID_POINTS);
  if (!tables.rule1_points || !tables.rule2_points || !tables.total_mui) {
    return std::nullopt;
  }
  fill_coordinates(tables.rule1_points.get());
  fill_coordinates(tables.rule2_points.get());
  fill_rule<rule_1>(tables.rule1_points.get());
  fill_rule<rule_2>(tables.rule2_points.get());
  return tables;
}

void aggregate_total_mui(RuleTables &tables) noexcept {
  const GridPoint *rule1 = tables.rule1_points.get();
  const GridPoint *rule2 = tables.rule2_points.get();
  double *total = tables.total_mui.get();
  for (std::size_t n = 0; n < GRID_POINTS; ++n) {
    prefetch_ahead(rule1, n, GRID_POINTS);
    prefetch_ahead(rule2, n, GRID_POINTS);
    total[n] = fuzzy_max(rule1[n].mui_rule, rule2[n].mui_rule);
  }
}

} // namespace fuzzy
