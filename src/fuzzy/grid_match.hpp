// Matching typed query values to a grid point by truncation toward zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "fuzzy/grid.hpp"
#include "fuzzy/prefetch.hpp"
#include "fuzzy/rule_tables.hpp"

namespace fuzzy {

// What truncate_to_int gives for NaN and for values outside the 32-bit range;
// it is no grid coordinate, so such a value matches no point.
inline constexpr std::int32_t out_of_range_int = std::numeric_limits<std::int32_t>::min();

// True when `x` truncates toward zero into the 32-bit range: every double
// strictly inside (-2^31 - 1, 2^31). NaN is not.
constexpr bool has_int_truncation(double x) noexcept {
  return x > -2147483649.0 && x < 2147483648.0;
}

// Truncates toward zero to a 32-bit signed integer (24.9 -> 24, -0.9 -> 0).
// The range test comes first because converting an out-of-range double is undefined.
constexpr std::int32_t truncate_to_int(double x) noexcept {
  return has_int_truncation(x) ? static_cast<std::int32_t>(x) : out_of_range_int;
}

// The typed values of one query, truncated once for a scan over every point.
struct TruncatedQuery {
  std::int32_t speed;
  std::int32_t distance;
  std::int32_t brake;
};

constexpr TruncatedQuery truncate_query(double speed, double distance, double brake) noexcept {
  return {truncate_to_int(speed), truncate_to_int(distance), truncate_to_int(brake)};
}

// True when a truncated value is a coordinate of an axis of `steps` points
// from 0; out_of_range_int is none.
constexpr bool is_grid_coordinate(std::int32_t coordinate, int steps) noexcept {
  return coordinate >= 0 && coordinate < steps;
}

// True when the truncated query names a point of the grid.
constexpr bool is_grid_point(const TruncatedQuery &query) noexcept {
  return is_grid_coordinate(query.speed, SPEED_STEPS) &&
         is_grid_coordinate(query.distance, DISTANCE_STEPS) &&
         is_grid_coordinate(query.brake, BRAKE_STEPS);
}

// The index in the tables of the point the values truncate to; none off the grid.
constexpr std::optional<std::size_t> grid_point_index(double speed, double distance,
                                                      double brake) noexcept {
  const TruncatedQuery point = truncate_query(speed, distance, brake);
  if (!is_grid_point(point)) {
    return std::nullopt;
  }
  return grid_index(point.speed, point.distance, point.brake);
}

// True when the point's coordinates truncate to the query's integers; speed is
// compared first, then distance, then brake.
constexpr bool matches_query(const GridPoint &point, const TruncatedQuery &query) noexcept {
  return truncate_to_int(point.speed) == query.speed &&
         truncate_to_int(point.distance) == query.distance &&
         truncate_to_int(point.brake) == query.brake;
}

// A coordinate of a rule table's point truncated: a grid value, written from
// an integer from 0 to 1000 and never changed, so inside the 32-bit range by
// construction and spared the range test that a typed value needs. The scan
// truncates three of them at each of 451451 points.
constexpr std::int32_t truncate_grid_coordinate(double coordinate) noexcept {
  return static_cast<std::int32_t>(coordinate);
}

// matches_query for a point of the rule tables, whose coordinates are grid values.
constexpr bool matches_grid_point(const GridPoint &point, const TruncatedQuery &query) noexcept {
  return truncate_grid_coordinate(point.speed) == query.speed &&
         truncate_grid_coordinate(point.distance) == query.distance &&
         truncate_grid_coordinate(point.brake) == query.brake;
}

// Where in a rule table the query's point lies, found as the session finds it:
// every point compared, even after a match. None off the grid.
template <ReadAhead read_ahead>
std::optional<std::size_t> scan_grid_reading(const GridPoint *points,
                                             const TruncatedQuery &query) noexcept {
  std::optional<std::size_t> found;
  for (std::size_t n = 0; n < GRID_POINTS; ++n) {
    if constexpr (read_ahead == ReadAhead::ahead) {
      prefetch_ahead(points, n, GRID_POINTS);
    }
    if (matches_grid_point(points[n], query)) {
      found = n;
    }
  }
  return found;
}

inline std::optional<std::size_t> scan_grid(const GridPoint *points, const TruncatedQuery &query,
                                            ReadAhead read_ahead = ReadAhead::ahead) noexcept {
  return read_ahead == ReadAhead::ahead ? scan_grid_reading<ReadAhead::ahead>(points, query)
                                        : scan_grid_reading<ReadAhead::none>(points, query);
}

// True when the point's coordinates and the typed values truncate to the same integers.
constexpr bool matches_query(const GridPoint &point, double speed, double distance,
                             double brake) noexcept {
  return matches_query(point, truncate_query(speed, distance, brake));
}

} // namespace fuzzy
