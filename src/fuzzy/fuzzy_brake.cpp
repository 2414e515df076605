// The library's interface over the model: the same sets, operators and tables.
#include "fuzzy_brake/fuzzy_brake.hpp"

#include <new>

#include "fuzzy/crisp_level.hpp"
#include "fuzzy/fuzzy_sets.hpp"
#include "fuzzy/grid.hpp"
#include "fuzzy/grid_match.hpp"
#include "fuzzy/rule_base.hpp"
#include "fuzzy/rule_evaluation.hpp"
#include "fuzzy/rule_tables.hpp"
#include "fuzzy/variables.hpp"

namespace fuzzy_brake {
// Being inline, it leaves callers writing fuzzy_brake:: alone, while the macro's value becomes
// part of the linked symbol names.
inline namespace FUZZY_BRAKE_ABI {

// Owns the model's tables behind the library's own type; the accessors below hand out views into
// it.
struct GridTables {
  fuzzy::RuleTables tables;
};

namespace {

// The published data is the model's own.
constexpr bool same_variable(const Variable &published, const fuzzy::Variable &model) {
  // Numbers are compared exactly, with no tolerance, so a published value that differs in its last
  // bit stops the build.
  return published.name == model.name && published.lowest == model.lowest &&
         published.highest == model.highest;
}

constexpr bool same_set(const Set &published, const fuzzy::TriangularSet &model) {
  return published.name == model.name && published.left_foot == model.left_foot &&
         published.peak == model.peak && published.right_foot == model.right_foot;
}

constexpr bool same_rule(const Rule &published, const fuzzy::Rule &model) {
  return same_set(published.speed, model.speed_set) &&
         same_set(published.distance, model.distance_set) &&
         same_set(published.brake, model.brake_set);
}

static_assert(same_variable(variables[0], fuzzy::speed_variable) &&
              same_variable(variables[1], fuzzy::distance_variable) &&
              same_variable(variables[2], fuzzy::brake_variable));
static_assert(same_rule(rules[0], fuzzy::rule_1) && same_rule(rules[1], fuzzy::rule_2));
// The spans below take their length from grid_points and the model's tables are laid out by its
// own constants, so the two must agree.
static_assert(speed_steps == fuzzy::SPEED_STEPS && distance_steps == fuzzy::DISTANCE_STEPS &&
              brake_steps == fuzzy::BRAKE_STEPS && grid_points == fuzzy::GRID_POINTS);

// Checks that names stand in the same order on both sides and that each CrispMethod's value is its
// position. method_named and brake_level convert by plain casts and depend on this order; a
// reordered enum would otherwise silently choose another method.
constexpr bool same_methods() {
  for (std::size_t i = 0; i < method_names.size(); ++i) {
    if (fuzzy::crisp_methods[i].name != method_names[i] ||
        static_cast<std::size_t>(fuzzy::crisp_methods[i].method) != i) {
      return false;
    }
  }
  // Catches a model method that has no published name; the loop alone would pass over it.
  return method_names.size() == fuzzy::crisp_methods.size();
}
static_assert(same_methods());

RuleOutput to_output(const fuzzy::RuleDegrees &degrees) noexcept {
  return {degrees.mui_speed, degrees.mui_distance, degrees.mui_brake, degrees.mui_rule};
}

// The stored counterpart of the overload above, so that computed and tabulated answers come back
// in one form.
RuleOutput to_output(const GridPoint &point) noexcept {
  return {point.mui_speed, point.mui_distance, point.mui_brake, point.mui_rule};
}

} // namespace

bool within_ranges(double speed, double distance, double brake) noexcept {
  return fuzzy::within_ranges(speed, distance, brake);
}

// Computes the degrees afresh, without any table. An empty result means a value out of range,
// which differs from a point inside where the degrees are 0.
std::optional<RuleOutputs> rule_outputs(double speed, double distance, double brake) noexcept {
  if (!fuzzy::within_ranges(speed, distance, brake)) {
    return std::nullopt;
  }
  const fuzzy::RuleBaseDegrees degrees = fuzzy::evaluate_rule_base(speed, distance, brake);
  return RuleOutputs{to_output(degrees.rule1), to_output(degrees.rule2), degrees.total_mui};
}

std::optional<double> total_mui(double speed, double distance, double brake) noexcept {
  if (!fuzzy::within_ranges(speed, distance, brake)) {
    return std::nullopt;
  }
  return fuzzy::evaluate_rule_base(speed, distance, brake).total_mui;
}

// The match is exact, and the position found is the method's value: "mom" stands at 2, which
// brake_level casts to CrispMethod::mom.
std::optional<Method> method_named(std::string_view name) noexcept {
  for (std::size_t i = 0; i < method_names.size(); ++i) {
    if (method_names[i] == name) {
      return static_cast<Method>(i);
    }
  }
  return std::nullopt;
}

// Empty when speed or distance is out of range, when no rule fires, or when the method is none of
// the five.
std::optional<double> brake_level(double speed, double distance, Method method) noexcept {
  return fuzzy::brake_level(speed, distance, static_cast<fuzzy::CrispMethod>(method));
}

std::optional<std::size_t> grid_point_index(double speed, double distance, double brake) noexcept {
  return fuzzy::grid_point_index(speed, distance, brake);
}

// Defined here because delete needs the complete GridTables to run its destructor.
void GridTablesDeleter::operator()(const GridTables *tables) const noexcept { delete tables; }

// Null stands for either failure, of building the tables or of allocating their holder, so callers
// must test the pointer before using any accessor.
GridTablesPtr build_grid_tables() noexcept {
  std::optional<fuzzy::RuleTables> built = fuzzy::build_rule_tables();
  if (!built) {
    return nullptr;
  }
  // Must come before the move below, after which built no longer holds the tables.
  fuzzy::aggregate_total_mui(*built);
  // If this allocation fails, the move is not carried out, and built frees the tables on return.
  return GridTablesPtr(new (std::nothrow) GridTables{std::move(*built)});
}

// The span owns nothing and is valid only while the tables live.
std::span<const GridPoint> rule1_points(const GridTables &tables) noexcept {
  return {tables.tables.rule1_points.get(), grid_points};
}

std::span<const GridPoint> rule2_points(const GridTables &tables) noexcept {
  return {tables.tables.rule2_points.get(), grid_points};
}

std::span<const double> total_mui_table(const GridTables &tables) noexcept {
  return {tables.tables.total_mui.get(), grid_points};
}

// Reads the stored value at the point's index and evaluates no rule; empty when grid_point_index
// finds no index.
std::optional<double> grid_total_mui(const GridTables &tables, double speed, double distance,
                                     double brake) noexcept {
  const std::optional<std::size_t> n = grid_point_index(speed, distance, brake);
  if (!n) {
    return std::nullopt;
  }
  return tables.tables.total_mui[*n];
}

std::optional<RuleOutputs> grid_rule_outputs(const GridTables &tables, double speed,
                                             double distance, double brake) noexcept {
  const std::optional<std::size_t> n = grid_point_index(speed, distance, brake);
  if (!n) {
    return std::nullopt;
  }
  // One index serves all three tables, so their entries must stay in the same order.
  return RuleOutputs{to_output(tables.tables.rule1_points[*n]),
                     to_output(tables.tables.rule2_points[*n]), tables.tables.total_mui[*n]};
}

// Finds the point by searching rule 1's stored points for the truncated query instead of using
// grid_point_index, then reads the total at the position found.
std::optional<double> scan_total_mui(const GridTables &tables, double speed, double distance,
                                     double brake) noexcept {
  const std::optional<std::size_t> n = fuzzy::scan_grid(
      tables.tables.rule1_points.get(), fuzzy::truncate_query(speed, distance, brake));
  if (!n) {
    return std::nullopt;
  }
  return tables.tables.total_mui[*n];
}

} // namespace FUZZY_BRAKE_ABI
} // namespace fuzzy_brake
