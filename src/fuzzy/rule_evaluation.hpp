// The rule base evaluated at any crisp values, without the tables: each rule's
// three degrees and output, and their maximum. The arithmetic is the tables'
// own, so at a grid point the results are the same doubles.
#pragma once

#include "fuzzy/fuzzy_operators.hpp"
#include "fuzzy/rule_base.hpp"

namespace fuzzy {

struct RuleDegrees {
  double mui_speed;
  double mui_distance;
  double mui_brake;
  double mui_rule; // fire_rule(mui_speed, mui_distance, mui_brake)
};

struct RuleBaseDegrees {
  RuleDegrees rule1;
  RuleDegrees rule2;
  double total_mui; // fuzzy_max(rule1.mui_rule, rule2.mui_rule)
};

constexpr RuleDegrees evaluate_rule(const Rule &rule, double speed, double distance,
                                    double brake) noexcept {
  const double mui_speed = membership(rule.speed_set, speed);
  const double mui_distance = membership(rule.distance_set, distance);
  const double mui_brake = membership(rule.brake_set, brake);
  return {mui_speed, mui_distance, mui_brake, fire_rule(mui_speed, mui_distance, mui_brake)};
}

constexpr RuleBaseDegrees evaluate_rule_base(double speed, double distance, double brake) noexcept {
  const RuleDegrees rule1 = evaluate_rule(rule_1, speed, distance, brake);
  const RuleDegrees rule2 = evaluate_rule(rule_2, speed, distance, brake);
  return {rule1, rule2, fuzzy_max(rule1.mui_rule, rule2.mui_rule)};
}

} // namespace fuzzy
