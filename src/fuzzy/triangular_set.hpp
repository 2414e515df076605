// A symmetric triangular fuzzy set and its membership function.
#pragma once

#include <string_view>

namespace fuzzy {

// The slope is applied exactly as the set is defined: multiplying by 0.005 would
// not give the same doubles as dividing by 200, so the two forms are kept apart.
enum class SlopeForm { multiply, divide };

struct TriangularSet {
  std::string_view name; // the variable and the peak, as in speed_20
  double left_foot;
  double peak;
  double right_foot;
  SlopeForm slope_form;
  double slope; // the factor or the divisor, as slope_form says
};

constexpr double scale_by_slope(const TriangularSet &set, double distance_from_peak) noexcept {
  return set.slope_form == SlopeForm::multiply ? distance_from_peak * set.slope
                                               : distance_from_peak / set.slope;
}

// Degree of x in the set. Both sides include both bounds and the rising side is
// tested first, so the peak answers 1 from the rising side. NaN fails every
// comparison and gets 0.
constexpr double membership(const TriangularSet &set, double x) noexcept {
  // Most grid points lie outside any one set; answering them first, as a
  // branch, keeps the start-up passes from computing both sides everywhere.
  if (x < set.left_foot || x > set.right_foot) [[likely]] {
    return 0.0;
  }
  if (x >= set.left_foot && x <= set.peak) {
    return 1.0 - scale_by_slope(set, set.peak - x);
  }
  if (x >= set.peak && x <= set.right_foot) {
    return 1.0 - scale_by_slope(set, x - set.peak);
  }
  return 0.0;
}

} // namespace fuzzy
