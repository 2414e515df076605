// The output set of both rules combined, over the whole brake range, for one
// speed and distance: B(x) = max(w1 * brake_4(x), w2 * brake_5(x)), each rule's
// strength w the minimum of its two antecedents. B is piecewise linear, so it
// is held as the points of a polyline, exactly where its slope may change.
#pragma once

#include <array>
#include <cstddef>

#include "fuzzy/fuzzy_operators.hpp"
#include "fuzzy/rule_base.hpp"

namespace fuzzy {

// How strongly a rule fires: the minimum of its speed and distance degrees.
struct RuleStrength {
  double mui_speed;
  double mui_distance;
  double mui_rule; // fuzzy_min(mui_speed, mui_distance)
};

constexpr RuleStrength rule_strength(const Rule &rule, double speed, double distance) noexcept {
  const double mui_speed = membership(rule.speed_set, speed);
  const double mui_distance = membership(rule.distance_set, distance);
  return {mui_speed, mui_distance, fuzzy_min(mui_speed, mui_distance)};
}

struct SetPoint {
  double x;   // a brake level
  double mui; // B(x)
};

// The brake range's ends, the brake sets' feet and peaks, and at most one
// crossing of the two scaled sets between each two of those.
inline constexpr std::size_t most_set_points = 15;

struct CombinedSet {
  RuleStrength rule1;
  RuleStrength rule2;
  // From brake 0 to brake 10 in increasing x; B is linear between neighbours.
  std::array<SetPoint, most_set_points> points;
  std::size_t point_count;
};

// B for the rules fired at `speed` and `distance`, with the sets' own
// arithmetic at every point that is not a crossing. Any values; a rule whose
// antecedents are 0 (or NaN) does not fire.
CombinedSet combine_rules(double speed, double distance) noexcept;

// The same for two strengths given directly, each a degree from 0 to 1.
CombinedSet combine_strengths(double strength1, double strength2) noexcept;

// B(x) from the sets themselves, at any brake level x.
constexpr double combined_mui(const CombinedSet &set, double x) noexcept {
  const double w1 = set.rule1.mui_rule > 0.0 ? set.rule1.mui_rule : 0.0;
  const double w2 = set.rule2.mui_rule > 0.0 ? set.rule2.mui_rule : 0.0;
  return fuzzy_max(w1 * membership(rule_1.brake_set, x), w2 * membership(rule_2.brake_set, x));
}

// True when B's slope changes at point i: a corner of B, as a learner would
// draw it. The ends of the brake range are none.
bool is_corner(const CombinedSet &set, std::size_t i) noexcept;

// True when some rule fires, so that B has an area.
constexpr bool any_rule_fires(const CombinedSet &set) noexcept {
  return set.rule1.mui_rule > 0.0 || set.rule2.mui_rule > 0.0;
}

} // namespace fuzzy
