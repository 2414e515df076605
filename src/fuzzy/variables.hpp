// The model's three input variables and the range each is defined on.
#pragma once

#include <array>
#include <string_view>

namespace fuzzy {

struct Variable {
  std::string_view name;
  double lowest; // both ends belong to the range
  double highest;
};

inline constexpr Variable speed_variable{"speed", 0.0, 40.0};
inline constexpr Variable distance_variable{"distance", 0.0, 1000.0};
inline constexpr Variable brake_variable{"brake", 0.0, 10.0};

// In the order a query gives its values.
inline constexpr std::array<Variable, 3> variables{speed_variable, distance_variable,
                                                   brake_variable};

// NaN is within no range.
constexpr bool within_range(const Variable &variable, double x) noexcept {
  return x >= variable.lowest && x <= variable.highest;
}

// True when the speed and the distance of a crisp query lie within their ranges.
constexpr bool within_ranges(double speed, double distance) noexcept {
  return within_range(speed_variable, speed) && within_range(distance_variable, distance);
}

// True when each value of a query lies within its variable's range.
constexpr bool within_ranges(double speed, double distance, double brake) noexcept {
  return within_ranges(speed, distance) && within_range(brake_variable, brake);
}

} // namespace fuzzy
