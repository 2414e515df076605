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

Bisection bisect(const CombinedSet &set) noexcept {
  const double half = set_area(set) / 2.0;
  double before = 0.0;
  for (std::size_t i = 0; i + 1 < set.point_count; ++i) {
    const SetPoint &left = set.points[i];
    const SetPoint &right = set.points[i + 1];
    const double area = twice_piece_area(left, right) / 2.0;
    if (area > 0.0 && before + area >= half) {
      return {half, left.x, before};
    }
    before += area;
  }
  const SetPoint &last = set.points[set.point_count - 1];
  return {half, last.x, before};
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
  return crisp_of_strengths(set.rule1.mui_rule, set.rule2.mui_rule, method);
}

std::optional<double> crisp_of_strengths(double strength1, double strength2,
                                         CrispMethod method) noexcept {
  // NaN strengths fire no rule, as everywhere else.
  const double w1 = strength1 > 0.0 ? strength1 : 0.0;
  const double w2 = strength2 > 0.0 ? strength2 : 0.0;
  if (w1 == 0.0 && w2 == 0.0) {
    return std::nullopt;
  }
  // B's height is the larger strength, reached at that rule's peak alone
  // (the triangles have no plateau, and the other set is lower there).
  switch (method) {
  case CrispMethod::centroid:
    return nearest_centroid(w1, w2);
  case CrispMethod::bisector:
    return nearest_bisector(w1, w2);
  case CrispMethod::mom:
    return w1 == w2 ? 4.5 : (w1 > w2 ? 4.0 : 5.0);
  case CrispMethod::som:
    return w1 >= w2 ? 4.0 : 5.0;
  case CrispMethod::lom:
    return w2 >= w1 ? 5.0 : 4.0;
  }
  return std::nullopt;
}

std::optional<double> brake_level(double speed, double distance, CrispMethod method) noexcept {
  if (!within_ranges(speed, distance)) {
    return std::nullopt;
  }
  const Strengths w = rule_strengths(speed, distance);
  return crisp_of_strengths(w.rule1, w.rule2, method);
}

} // namespace fuzzy
