#include "fuzzy/rule_tables.hpp"

#include <array>

#include "fuzzy/fuzzy_operators.hpp"
#include "fuzzy/prefetch.hpp"
#include "fuzzy/rule_base.hpp"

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
// The points are walked in index order, as nested loops over the coordinates
// the first pass stored, so that each degree is the set's at that coordinate
// and a degree that does not change along the inner loops is taken from the
// outer one: the same doubles as --exact gives at any point, to the bit, for a
// fraction of the arithmetic (11 brake degrees, 1001 distance degrees and 41
// speed degrees instead of 451451 of each).
template <const Rule &rule> void fill_rule(GridPoint *points) noexcept {
  std::array<double, BRAKE_STEPS> mui_brakes{};
  for (int b = 0; b < BRAKE_STEPS; ++b) {
    mui_brakes[static_cast<std::size_t>(b)] = membership(rule.brake_set, b);
  }
  std::size_t n = 0;
  for (int s = 0; s < SPEED_STEPS; ++s) {
    const double mui_speed = membership(rule.speed_set, s);
    for (int d = 0; d < DISTANCE_STEPS; ++d) {
      const double mui_distance = membership(rule.distance_set, d);
      for (const double mui_brake : mui_brakes) {
        prefetch_ahead(points, n, GRID_POINTS);
        GridPoint &p = points[n++];
        p.mui_speed = mui_speed;
        p.mui_distance = mui_distance;
        p.mui_brake = mui_brake;
        p.mui_rule = fire_rule(mui_speed, mui_distance, mui_brake);
      }
    }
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

namespace {

template <ReadAhead read_ahead> void aggregate(RuleTables &tables) noexcept {
  const GridPoint *rule1 = tables.rule1_points.get();
  const GridPoint *rule2 = tables.rule2_points.get();
  double *total = tables.total_mui.get();
  for (std::size_t n = 0; n < GRID_POINTS; ++n) {
    if constexpr (read_ahead == ReadAhead::ahead) {
      prefetch_ahead(rule1, n, GRID_POINTS);
      prefetch_ahead(rule2, n, GRID_POINTS);
    }
    total[n] = fuzzy_max(rule1[n].mui_rule, rule2[n].mui_rule);
  }
}

} // namespace

void aggregate_total_mui(RuleTables &tables, ReadAhead read_ahead) noexcept {
  if (read_ahead == ReadAhead::ahead) {
    aggregate<ReadAhead::ahead>(tables);
  } else {
    aggregate<ReadAhead::none>(tables);
  }
}

} // namespace fuzzy
