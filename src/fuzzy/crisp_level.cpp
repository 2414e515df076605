#include "fuzzy/crisp_level.hpp"

#include <cmath>
#include <cstddef>

#include "fuzzy/rounded_crisp.hpp"
#include "fuzzy/variables.hpp"

namespace fuzzy {
namespace {

// Twice the integral of B over a piece on which B is linear.
double twice_piece_area(const SetPoint &left, const SetPoint &right) noexcept {
  return (right.x - left.x) * (left.mui + right.mui);
}

// Six times the integral of x * B(x) over such a piece. The factors are taken
// out once, after the sum, so that a set whose pieces are exact in binary,
// such as one triangle, has its centroid exactly at its peak.
double six_piece_moment(const SetPoint &left, const SetPoint &right) noexcept {
  return (right.x - left.x) *
         (left.mui * (2.0 * left.x + right.x) + right.mui * (left.x + 2.0 * right.x));
}

double twice_area(const CombinedSet &set) noexcept {
  double sum = 0.0;
  for (std::size_t i = 0; i + 1 < set.point_count; ++i) {
    sum += twice_piece_area(set.points[i], set.points[i + 1]);
  }
  return sum;
}

double six_moment(const CombinedSet &set) noexcept {
  double sum = 0.0;
  for (std::size_t i = 0; i + 1 < set.point_count; ++i) {
    sum += six_piece_moment(set.points[i], set.points[i + 1]);
  }
  return sum;
}

} // namespace

double set_area(const CombinedSet &set) noexcept { return twice_area(set) / 2.0; }

double set_moment(const CombinedSet &set) noexcept { return six_moment(set) / 6.0; }

double centroid(const CombinedSet &set) noexcept {
  return nearest_centroid(set.rule1.mui_rule, set.rule2.mui_rule);
}

Bisection bisect(const CombinedSet &set) noexcept {
  const double half = set_area(set) / 2.0;
  double before = 0.0;
  for (std::size_t i = 0; i + 1 < set.point_count; ++i) {
    const SetPoint &left = set.points[i];
    const SetPoint &right = set.points[i + 1];
    const double area = twice_piece_area(left, right) / 2.0;
    if (area > 0.0 && before + area >= half) {
      return {half, left.x, before, nearest_bisector(set.rule1.mui_rule, set.rule2.mui_rule)};
    }
    before += area;
  }
  const SetPoint &last = set.points[set.point_count - 1];
  return {half, last.x, before, last.x};
}

Maximum set_maximum(const CombinedSet &set) noexcept {
  Maximum maximum{0.0, set.points[0].x, set.points[0].x};
  for (std::size_t i = 0; i < set.point_count; ++i) {
    const SetPoint &point = set.points[i];
    if (point.mui > maximum.mui) {
      maximum = {point.mui, point.x, point.x};
    } else if (point.mui == maximum.mui) {
      maximum.largest_x = point.x;
    }
  }
  return maximum;
}

std::optional<double> crisp_value(const CombinedSet &set, CrispMethod method) noexcept {
  if (!any_rule_fires(set)) {
    return std::nullopt;
  }
  switch (method) {
  case CrispMethod::centroid:
    return centroid(set);
  case CrispMethod::bisector:
    return bisect(set).x;
  case CrispMethod::mom: {
    const Maximum maximum = set_maximum(set);
    return (maximum.smallest_x + maximum.largest_x) / 2.0;
  }
  case CrispMethod::som:
    return set_maximum(set).smallest_x;
  case CrispMethod::lom:
    return set_maximum(set).largest_x;
  }
  return std::nullopt;
}

std::optional<double> brake_level(double speed, double distance, CrispMethod method) noexcept {
  if (!within_ranges(speed, distance)) {
    return std::nullopt;
  }
  return crisp_value(combine_rules(speed, distance), method);
}

} // namespace fuzzy
