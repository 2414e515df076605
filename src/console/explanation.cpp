/*
 * Spells out the rules behind a grid point's result, or names the first value that is off the
 * grid. write_explanation prints the coordinates once, then one line for each rule through
 * write_rule, and flushes at the end. write_off_grid walks the typed values beside the axes table
 * and returns after its first line.
 */
#include "console/explanation.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string_view>

#include "console/grid_match.hpp"
#include "fuzzy/grid.hpp"
#include "fuzzy/rule_base.hpp"

namespace console {
namespace {

struct Axis {
  std::string_view name;
  int last; // the grid runs from 0 to this
};

// Paired by index with the values in write_off_grid, so the order must stay speed, distance,
// brake.
constexpr std::array<Axis, 3> axes{{
    {"speed", fuzzy::SPEED_STEPS - 1},
    {"distance", fuzzy::DISTANCE_STEPS - 1},
    {"brake", fuzzy::BRAKE_STEPS - 1},
}};

// A value with no 32-bit truncation truncates to out_of_range_int, below 0.
bool on_grid(double value, int last) noexcept {
  // Truncating first keeps last + 0.9 on the grid, while last + 1 is off it.
  const std::int32_t coordinate = truncate_to_int(value);
  return coordinate >= 0 && coordinate <= last;
}

void write_rule(std::ostream &out, std::size_t number, const fuzzy::Rule &rule,
                const fuzzy::GridPoint &point) {
  out << "  rule " << number << ": min(" << rule.speed_set.name << ' ' << point.mui_speed << ", "
      << rule.distance_set.name << ' ' << point.mui_distance << ") * " << rule.brake_set.name << ' '
      << point.mui_brake << " = " << point.mui_rule << '\n';
}

} // namespace

void write_explanation(std::ostream &out, const fuzzy::GridPoint &rule1_point,
                       const fuzzy::GridPoint &rule2_point) {
  // Read from rule 1's record only; rule 2's must be for the same point.
  out << "  at the grid point speed " << rule1_point.speed << ", distance " << rule1_point.distance
      << ", brake " << rule1_point.brake << '\n';
  write_rule(out, 1, fuzzy::rule_1, rule1_point);
  write_rule(out, 2, fuzzy::rule_2, rule2_point);
  out.flush();
}

void write_off_grid(std::ostream &out, double speed, double distance, double brake) {
  const std::array<double, 3> values{speed, distance, brake};
  for (std::size_t i = 0; i < axes.size(); ++i) {
    if (on_grid(values[i], axes[i].last)) {
      continue;
    }
    out << "no grid point: " << axes[i].name << ' ';
    // Without this test a value such as 1e10 would be shown as out_of_range_int, a number nobody
    // typed.
    if (has_int_truncation(values[i])) {
      out << truncate_to_int(values[i]);
    } else {
      out << values[i];
    }
    out << " is outside 0 to " << axes[i].last << std::endl;
    return;
  }
}

} // namespace console
