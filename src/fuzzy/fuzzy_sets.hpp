// The six fuzzy sets of the braking model, each named after its variable and peak.
#pragma once

#include "fuzzy/triangular_set.hpp"

namespace fuzzy {

// Holds the two rules' triangles as compile-time constants, each with a one-argument function that
// passes it to membership. The feet and peaks are written again in fuzzy_brake::rules, so the two
// must change together.
inline constexpr TriangularSet speed_20_set{"speed_20",          12.0, 20.0, 28.0,
                                            SlopeForm::multiply, 0.125};
// Divides by the half-width because 1 / 200 has no exact double, while 1 / 8 and 1 / 2 do.
inline constexpr TriangularSet distance_700_set{"distance_700",    500.0, 700.0, 900.0,
                                                SlopeForm::divide, 200.0};
// rounded_crisp.cpp repeats both brake triangles as degrees at the knots 2 to 7, so neither can
// move alone.
inline constexpr TriangularSet brake_4_set{"brake_4", 2.0, 4.0, 6.0, SlopeForm::multiply, 0.5};
inline constexpr TriangularSet speed_28_set{"speed_28",          20.0, 28.0, 36.0,
                                            SlopeForm::multiply, 0.125};
inline constexpr TriangularSet distance_500_set{"distance_500",    300.0, 500.0, 700.0,
                                                SlopeForm::divide, 200.0};
inline constexpr TriangularSet brake_5_set{"brake_5", 3.0, 5.0, 7.0, SlopeForm::multiply, 0.5};

constexpr double speed_20(double speed) noexcept { return membership(speed_20_set, speed); }
constexpr double distance_700(double distance) noexcept {
  return membership(distance_700_set, distance);
}
constexpr double brake_4(double brake) noexcept { return membership(brake_4_set, brake); }
// Speed 24 gives (24 - 20) * 0.125 = 0.5, the same degree as in speed_20.
constexpr double speed_28(double speed) noexcept { return membership(speed_28_set, speed); }
constexpr double distance_500(double distance) noexcept {
  return membership(distance_500_set, distance);
}
constexpr double brake_5(double brake) noexcept { return membership(brake_5_set, brake); }

} // namespace fuzzy
