// The crisp brake level: the combined output set turned into one value, in
// closed form, piece by piece between B's points, not by sampling. Each value
// is the double nearest to the method's exact value on B.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "fuzzy/combined_set.hpp"

namespace fuzzy {

enum class CrispMethod {
  centroid, // the x of B's centre of area: moment / area
  bisector, // the x that splits B's area into two equal halves
  mom,      // the mean of som and lom
  som,      // the smallest x where B is largest
  lom,      // the largest x where B is largest
};

struct CrispMethodName {
  CrispMethod method;
  std::string_view name;
};

inline constexpr std::array<CrispMethodName, 5> crisp_methods{{
    {CrispMethod::centroid, "centroid"},
    {CrispMethod::bisector, "bisector"},
    {CrispMethod::mom, "mom"},
    {CrispMethod::som, "som"},
    {CrispMethod::lom, "lom"},
}};

constexpr std::string_view method_name(CrispMethod method) noexcept {
  for (const CrispMethodName &entry : crisp_methods) {
    if (entry.method == method) {
      return entry.name;
    }
  }
  return {};
}

// The integrals of B over the brake range.
double set_area(const CombinedSet &set) noexcept;
double set_moment(const CombinedSet &set) noexcept; // the integral of x * B(x)

// Where the running area reaches half of the whole: the point of B after
// which it does, and the area up to that point. The bisector itself is
// crisp_value's, nearest to the exact one.
struct Bisection {
  double half_area;
  double from_x;      // the last point of B at or before the bisector
  double area_before; // the area up to from_x
};
Bisection bisect(const CombinedSet &set) noexcept;

// B's height, and the smallest and largest x where B reaches it.
struct Maximum {
  double mui;
  double smallest_x;
  double largest_x;
};
Maximum set_maximum(const CombinedSet &set) noexcept;

// The crisp value of B by `method`; none when no rule fires.
std::optional<double> crisp_value(const CombinedSet &set, CrispMethod method) noexcept;

// The same from the two rule strengths alone, which decide B: for a caller
// that wants the value and not the set's corners.
std::optional<double> crisp_of_strengths(double strength1, double strength2,
                                         CrispMethod method) noexcept;

// Each rule's strength at a speed and a distance: min(speed degree, distance degree).
struct Strengths {
  double rule1;
  double rule2;
};
constexpr Strengths rule_strengths(double speed, double distance) noexcept {
  return {rule_strength(rule_1, speed, distance).mui_rule,
          rule_strength(rule_2, speed, distance).mui_rule};
}

// The crisp brake level at a speed and a distance; none when either lies
// outside its variable's range (ends included) or no rule fires.
std::optional<double> brake_level(double speed, double distance,
                                  CrispMethod method = CrispMethod::centroid) noexcept;

} // namespace fuzzy
