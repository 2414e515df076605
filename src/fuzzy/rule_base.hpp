// The two rules of the braking model: if speed is S and distance is D, then brake is B.
#pragma once

#include <array>

#include "fuzzy/fuzzy_sets.hpp"

namespace fuzzy {

struct Rule {
  TriangularSet speed_set;
  TriangularSet distance_set;
  TriangularSet brake_set; // the consequent
};

inline constexpr Rule rule_1{speed_20_set, distance_700_set, brake_4_set};
inline constexpr Rule rule_2{speed_28_set, distance_500_set, brake_5_set};

inline constexpr std::array<Rule, 2> rule_base{rule_1, rule_2};

} // namespace fuzzy
