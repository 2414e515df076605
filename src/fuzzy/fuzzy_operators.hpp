// The operators that combine membership degrees: minimum, maximum and the
// product implication of one rule.
#pragma once

namespace fuzzy {

constexpr double fuzzy_min(double a, double b) noexcept { return b >= a ? a : b; }

constexpr double fuzzy_max(double a, double b) noexcept { return b < a ? a : b; }

// The antecedents are joined by the minimum; the rule's strength then scales the
// consequent's degree.
constexpr double fire_rule(double mui_speed, double mui_distance, double mui_brake) noexcept {
  return fuzzy_min(mui_speed, mui_distance) * mui_brake;
}

} // namespace fuzzy
