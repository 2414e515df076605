// The braking rule base as a library: its sets as data, both rules and their
// maximum at any values, the crisp brake level, and the integer grid's tables
// with the interactive program's answers over them. Every answer is the same
// double that fuzzy_brake, the program, prints in full. Nothing here throws.
#pragma once

// Said plainly here, before a standard header fails on std::span.
#if (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 202002L
#error                                                                                             \
    "fuzzy_brake/fuzzy_brake.hpp needs C++20: compile with -std=c++20 (the CMake target fuzzy_brake::fuzzy_brake asks for it)"
#endif

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "fuzzy_brake/grid_point.hpp"

// Every name below lives in a namespace of the library's major version and
// of the standard library it is compiled with, so that a program built
// against another (clang's libc++, say, for a library built with GNU's
// libstdc++) fails to link, naming it, rather than passing std::optional and
// std::span of one layout to code that reads another.
#if defined(_LIBCPP_VERSION)
#define FUZZY_BRAKE_ABI abi_v1_libcxx
#elif defined(__GLIBCXX__)
#define FUZZY_BRAKE_ABI abi_v1_libstdcxx
#else
#define FUZZY_BRAKE_ABI abi_v1
#endif

namespace fuzzy_brake {
inline namespace FUZZY_BRAKE_ABI {

// ---- The rule base as data ----

struct Variable {
  std::string_view name;
  double lowest; // both ends belong to the range
  double highest;
};

inline constexpr std::array<Variable, 3> variables{{
    {"speed", 0.0, 40.0},
    {"distance", 0.0, 1000.0},
    {"brake", 0.0, 10.0},
}};

// A symmetric triangle: 0 up to the left foot, 1 at the peak, 0 from the right foot.
struct Set {
  std::string_view name;
  double left_foot;
  double peak;
  double right_foot;
};

// If speed is `speed` and distance is `distance`, then brake is `brake`.
struct Rule {
  Set speed;
  Set distance;
  Set brake;
};

inline constexpr std::array<Rule, 2> rules{{
    {{"speed_20", 12.0, 20.0, 28.0},
     {"distance_700", 500.0, 700.0, 900.0},
     {"brake_4", 2.0, 4.0, 6.0}},
    {{"speed_28", 20.0, 28.0, 36.0},
     {"distance_500", 300.0, 500.0, 700.0},
     {"brake_5", 3.0, 5.0, 7.0}},
}};

// ---- At the values themselves ----

// One rule at one point: its three degrees and its output.
struct RuleOutput {
  double mui_speed;
  double mui_distance;
  double mui_brake;
  double mui_rule; // min(mui_speed, mui_distance) * mui_brake
};

struct RuleOutputs {
  RuleOutput rule1;
  RuleOutput rule2;
  double total_mui; // max(rule1.mui_rule, rule2.mui_rule)
};

// True when each value lies within its variable's range, ends included; NaN never does.
bool within_ranges(double speed, double distance, double brake) noexcept;

// Both rules and their maximum at the values; none when one lies outside its range.
std::optional<RuleOutputs> rule_outputs(double speed, double distance, double brake) noexcept;

// The combined degree at the values, as `fuzzy_brake --exact` gives it; none
// when one lies outside its range.
std::optional<double> total_mui(double speed, double distance, double brake) noexcept;

// ---- The crisp brake level ----

enum class Method {
  centroid, // the centre of B's area
  bisector, // the level that splits B's area in two equal halves
  mom,      // the mean of som and lom
  som,      // the smallest level where B is largest
  lom,      // the largest level where B is largest
};

// Indexed by Method.
inline constexpr std::array<std::string_view, 5> method_names{"centroid", "bisector", "mom", "som",
                                                              "lom"};

// The method of that name ("centroid"...), none for any other.
std::optional<Method> method_named(std::string_view name) noexcept;

// The crisp brake level at a speed and a distance, as `fuzzy_brake --crisp`
// gives it; none when either lies outside its range or no rule fires there.
std::optional<double> brake_level(double speed, double distance,
                                  Method method = Method::centroid) noexcept;

// ---- On the integer grid ----

inline constexpr int speed_steps = 41;      // speed 0..40
inline constexpr int distance_steps = 1001; // distance 0..1000
inline constexpr int brake_steps = 11;      // brake 0..10
inline constexpr std::size_t grid_points =
    static_cast<std::size_t>(speed_steps) * distance_steps * brake_steps;

// The position in the tables of the grid point that the values truncate to
// (toward zero: 24.9 -> 24, -0.5 -> 0); brake runs fastest, then distance, then
// speed. None when a value truncates to no point of the grid, NaN and ±inf included.
std::optional<std::size_t> grid_point_index(double speed, double distance, double brake) noexcept;

// Both rule tables and the combined degrees, grid_points entries each, about
// 54 MB. Opaque: read through the functions below.
struct GridTables;

struct GridTablesDeleter {
  void operator()(const GridTables *tables) const noexcept;
};
using GridTablesPtr = std::unique_ptr<const GridTables, GridTablesDeleter>;

// Builds the tables; null when the memory is refused.
GridTablesPtr build_grid_tables() noexcept;

// The tables in grid_point_index order.
std::span<const GridPoint> rule1_points(const GridTables &tables) noexcept;
std::span<const GridPoint> rule2_points(const GridTables &tables) noexcept;
std::span<const double> total_mui_table(const GridTables &tables) noexcept;

// The combined degree of the grid point the values truncate to, as the
// program's session answers it; none off the grid. A lookup by grid_point_index.
std::optional<double> grid_total_mui(const GridTables &tables, double speed, double distance,
                                     double brake) noexcept;

// Both rules and their maximum at that grid point, from the tables.
std::optional<RuleOutputs> grid_rule_outputs(const GridTables &tables, double speed,
                                             double distance, double brake) noexcept;

// The same answer as grid_total_mui, found as the program's session finds it:
// every point of rule 1's table is compared with the truncated values.
std::optional<double> scan_total_mui(const GridTables &tables, double speed, double distance,
                                     double brake) noexcept;

} // namespace FUZZY_BRAKE_ABI
} // namespace fuzzy_brake
