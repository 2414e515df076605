// The whole program's work written as plain loops, for the benchmarks only:
// the same tables in the same memory, filled by the four start-up passes with
// each set written out as its formula, then for every query read with scanf
// the two passes of bench/plain_passes.hpp and the same bytes written with
// printf, each prompt flushed before the read as the program must.
#include <cstdio>

#include "fuzzy/rule_tables.hpp"
#include "plain_passes.hpp"

namespace {

double triangle_multiplied(double x, double left, double peak, double right, double k) {
  if (x >= left && x <= peak) {
    return 1.0 - (peak - x) * k;
  }
  if (x >= peak && x <= right) {
    return 1.0 - (x - peak) * k;
  }
  return 0.0;
}

double triangle_divided(double x, double left, double peak, double right, double k) {
  if (x >= left && x <= peak) {
    return 1.0 - (peak - x) / k;
  }
  if (x >= peak && x <= right) {
    return 1.0 - (x - peak) / k;
  }
  return 0.0;
}

double fire(double a, double b, double c) { return (b >= a ? a : b) * c; }

void fill(fuzzy::GridPoint *points, double speed_peak, double distance_peak, double brake_peak) {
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

bool prompt_and_read(const char *prompt, double &value) {
  std::fputs(prompt, stdout);
  std::fflush(stdout);
  return std::scanf("%lf", &value) == 1;
}

} // namespace

int main() {
  fuzzy::RuleTables tables;
  tables.rule1_points = fuzzy::allocate_table<fuzzy::GridPoint>(fuzzy::GRID_POINTS);
  tables.rule2_points = fuzzy::allocate_table<fuzzy::GridPoint>(fuzzy::GRID_POINTS);
  tables.total_mui = fuzzy::allocate_table<double>(fuzzy::GRID_POINTS);
  if (!tables.rule1_points || !tables.rule2_points || !tables.total_mui) {
    return 2;
  }
  fill(tables.rule1_points.get(), 20, 700, 4);
  fill(tables.rule2_points.get(), 28, 500, 5);
  for (;;) {
    double speed = 0;
    double distance = 0;
    double brake = 0;
    if (!prompt_and_read("Input speed: ", speed) ||
        !prompt_and_read("Input distance: ", distance) ||
        !prompt_and_read("Input brake: ", brake)) {
      std::puts("");
      return 0;
    }
    const double found = bench::plain_query(tables, speed, distance, brake);
    if (found >= 0) {
      std::printf("Total_Mui = %g\n", found);
      std::fflush(stdout);
    }
    std::puts("");
    std::fflush(stdout);
  }
}
