// The integer grid over speed x distance x brake on which both rules are tabulated.
#pragma once

#include <cstddef>

#include "fuzzy/variables.hpp"

namespace fuzzy {

inline constexpr int SPEED_STEPS = 41;      // speed 0..40
inline constexpr int DISTANCE_STEPS = 1001; // distance 0..1000
inline constexpr int BRAKE_STEPS = 11;      // brake 0..10
inline constexpr std::size_t GRID_POINTS =
    static_cast<std::size_t>(SPEED_STEPS) * DISTANCE_STEPS * BRAKE_STEPS;

// Brake runs fastest, then distance, then speed. Only for coordinates on the grid.
constexpr std::size_t grid_index(int speed, int distance, int brake) noexcept {
  return (static_cast<std::size_t>(speed) * DISTANCE_STEPS + static_cast<std::size_t>(distance)) *
             BRAKE_STEPS +
         static_cast<std::size_t>(brake);
}

static_assert(GRID_POINTS == 451451);
// The grid spans each variable's whole range, ends included, in steps of 1.
static_assert(speed_variable.lowest == 0 && speed_variable.highest == SPEED_STEPS - 1);
static_assert(distance_variable.lowest == 0 && distance_variable.highest == DISTANCE_STEPS - 1);
static_assert(brake_variable.lowest == 0 && brake_variable.highest == BRAKE_STEPS - 1);
static_assert(grid_index(SPEED_STEPS - 1, DISTANCE_STEPS - 1, BRAKE_STEPS - 1) == GRID_POINTS - 1);

} // namespace fuzzy
