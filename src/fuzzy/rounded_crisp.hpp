// The centroid and the bisector of the combined set B, each the double nearest
// to its exact value on B, ties to even. B is taken exactly from the two rule
// strengths: max(w1 * brake_4(x), w2 * brake_5(x)) with the sets' exact lines.
#pragma once

#include "fuzzy/exact/nearest_double.hpp"

namespace fuzzy {

// How far the double-double estimates may lie from the exact values. The
// estimates are within about 2^-100 of them, for B is bounded away from 0
// where it matters: its area is at least twice its height, and at the
// bisector it stands at three quarters of its height or more.
inline constexpr EstimateBound crisp_estimate_bound{0x1p-70};

// Strengths of 0 or below, or NaN, fire no rule; at least one must fire.
double nearest_centroid(double strength1, double strength2,
                        EstimateBound bound = crisp_estimate_bound) noexcept;
double nearest_bisector(double strength1, double strength2,
                        EstimateBound bound = crisp_estimate_bound) noexcept;

} // namespace fuzzy
