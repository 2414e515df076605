#include "fuzzy/combined_set.hpp"

#include <algorithm>
#include <iterator>

#include "fuzzy/variables.hpp"

namespace fuzzy {
namespace {

// Between two neighbours each scaled set is linear.
constexpr std::array<double, 8> knots = [] {
  std::array<double, 8> x{brake_variable.lowest,       rule_1.brake_set.left_foot,
                          rule_1.brake_set.peak,       rule_1.brake_set.right_foot,
                          rule_2.brake_set.left_foot,  rule_2.brake_set.peak,
                          rule_2.brake_set.right_foot, brake_variable.highest};
  std::sort(x.begin(), x.end());
  return x;
}();
static_assert(std::adjacent_find(knots.begin(), knots.end()) == knots.end(),
              "every knot is a point of its own");

struct ScaledSets {
  double strength1;
  double strength2;
};

double scaled1(const ScaledSets &s, double x) noexcept {
  return s.strength1 * membership(rule_1.brake_set, x);
}
double scaled2(const ScaledSets &s, double x) noexcept {
  return s.strength2 * membership(rule_2.brake_set, x);
}

void add_point(CombinedSet &set, double x, double mui) noexcept {
  set.points[set.point_count++] = {x, mui};
}

ScaledSets scaled_sets(const CombinedSet &set) noexcept {
  // NaN strengths fire no rule, as NaN degrees are 0 everywhere else.
  return {set.rule1.mui_rule > 0.0 ? set.rule1.mui_rule : 0.0,
          set.rule2.mui_rule > 0.0 ? set.rule2.mui_rule : 0.0};
}

// The x strictly between knots a and b where the scaled sets cross, if they do.
bool crossing(const ScaledSets &s, double a, double b, double &x) noexcept {
  const double at_a = scaled1(s, a) - scaled2(s, a);
  const double at_b = scaled1(s, b) - scaled2(s, b);
  if (!((at_a > 0.0 && at_b < 0.0) || (at_a < 0.0 && at_b > 0.0))) {
    return false;
  }
  x = a + (b - a) * (at_a / (at_a - at_b));
  return x > a && x < b; // a rounded crossing on a knot is that knot
}

// The slope of B just right of point i: that of the scaled set that is the
// larger between it and the next point, taken over the knots around them, so
// that a piece that ends at a crossing has its set's slope to the bit.
double slope_after(const ScaledSets &s, const CombinedSet &set, std::size_t i) noexcept {
  const double left = set.points[i].x;
  const double right = set.points[i + 1].x;
  const double middle = left + (right - left) / 2.0;
  const bool first = scaled1(s, middle) >= scaled2(s, middle);
  const double a = *std::prev(std::upper_bound(knots.begin(), knots.end(), left));
  const double b = *std::lower_bound(knots.begin(), knots.end(), right);
  const double at_a = first ? scaled1(s, a) : scaled2(s, a);
  const double at_b = first ? scaled1(s, b) : scaled2(s, b);
  return (at_b - at_a) / (b - a);
}

CombinedSet combine(const RuleStrength &rule1, const RuleStrength &rule2) noexcept {
  CombinedSet set{rule1, rule2, {}, 0};
  const ScaledSets s = scaled_sets(set);
  // Where no rule fires, as at most points of the control surface, nothing crosses.
  const bool any = s.strength1 > 0.0 || s.strength2 > 0.0;
  for (std::size_t k = 0; k < knots.size(); ++k) {
    if (any && k > 0) {
      double x = 0.0;
      if (crossing(s, knots[k - 1], knots[k], x)) {
        add_point(set, x, fuzzy_max(scaled1(s, x), scaled2(s, x)));
      }
    }
    add_point(set, knots[k], fuzzy_max(scaled1(s, knots[k]), scaled2(s, knots[k])));
  }
  return set;
}

} // namespace

CombinedSet combine_rules(double speed, double distance) noexcept {
  return combine(rule_strength(rule_1, speed, distance), rule_strength(rule_2, speed, distance));
}

bool is_corner(const CombinedSet &set, std::size_t i) noexcept {
  if (i == 0 || i + 1 >= set.point_count) {
    return false;
  }
  const ScaledSets s = scaled_sets(set);
  return slope_after(s, set, i - 1) != slope_after(s, set, i);
}

CombinedSet combine_strengths(double strength1, double strength2) noexcept {
  return combine({strength1, strength1, strength1}, {strength2, strength2, strength2});
}

} // namespace fuzzy
