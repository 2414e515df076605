/*
 * Writes the working behind a degree, or why there is none. Both explanation writers print their
 * own opening line and then share write_rules, so grid and exact answers have one layout; the
 * degrees and the total are printed as passed in, not worked out again. The two refusal writers
 * pair the typed values by index with fuzzy::variables and stop at the first that fails.
 */
#include "console/explaining/explanation.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string_view>

#include "console/output/number_text.hpp"
#include "fuzzy/grid.hpp"
#include "fuzzy/grid_match.hpp"
#include "fuzzy/rule_base.hpp"
#include "fuzzy/variables.hpp"

namespace console {
namespace {

// The number of grid points along each variable, in the order of fuzzy::variables.
constexpr std::array<int, 3> axis_steps{fuzzy::SPEED_STEPS, fuzzy::DISTANCE_STEPS,
                                        fuzzy::BRAKE_STEPS};

// A typed value in full: the shortest text that reads back as it.
struct Exactly {
  double value;
};
std::ostream &operator<<(std::ostream &out, const Exactly &exactly) {
  // The returned end pointer gives the length, so the text needs no terminator; inserted as a
  // string, it ignores the stream's precision.
  std::array<char, longest_exact_number_text> text{};
  const char *end = put_exact_number_text(text.data(), exactly.value);
  return out << std::string_view(text.data(), static_cast<std::size_t>(end - text.data()));
}

fuzzy::RuleDegrees degrees_of(const fuzzy::GridPoint &point) noexcept {
  return {point.mui_speed, point.mui_distance, point.mui_brake, point.mui_rule};
}

void write_rules(std::ostream &out, const fuzzy::RuleDegrees &rule1,
                 const fuzzy::RuleDegrees &rule2, double total_mui) {
  // The index picks both the degrees and the entry of rule_base, so rule1 must hold the degrees of
  // rule_base[0] and rule2 those of rule_base[1].
  const std::array<const fuzzy::RuleDegrees *, 2> degrees{&rule1, &rule2};
  for (std::size_t r = 0; r < degrees.size(); ++r) {
    const fuzzy::Rule &rule = fuzzy::rule_base[r];
    const fuzzy::RuleDegrees &d = *degrees[r];
    // With degrees 0.5 and 0.25 and a brake degree of 0.8, the line reads min(0.5, 0.25) * 0.8 =
    // 0.2, each degree after its set's name.
    out << "  rule " << r + 1 << ": min(" << rule.speed_set.name << ' ' << d.mui_speed << ", "
        << rule.distance_set.name << ' ' << d.mui_distance << ") * " << rule.brake_set.name << ' '
        << d.mui_brake << " = " << d.mui_rule << '\n';
  }
  out << "  total: max(rule 1 " << rule1.mui_rule << ", rule 2 " << rule2.mui_rule
      << ") = " << total_mui << '\n';
  out.flush();
}

} // namespace

void write_explanation(std::ostream &out, const fuzzy::GridPoint &rule1_point,
                       const fuzzy::GridPoint &rule2_point, double total_mui) {
  // The coordinates come from rule 1's record alone, so both records must describe the same grid
  // point.
  out << "  at the grid point speed " << rule1_point.speed << ", distance " << rule1_point.distance
      << ", brake " << rule1_point.brake << '\n';
  write_rules(out, degrees_of(rule1_point), degrees_of(rule2_point), total_mui);
}

void write_exact_explanation(std::ostream &out, double speed, double distance, double brake,
                             const fuzzy::RuleBaseDegrees &degrees) {
  out << "  at speed " << Exactly{speed} << ", distance " << Exactly{distance} << ", brake "
      << Exactly{brake} << '\n';
  write_rules(out, degrees.rule1, degrees.rule2, degrees.total_mui);
}

void write_off_grid(std::ostream &out, double speed, double distance, double brake) {
  const std::array<double, 3> values{speed, distance, brake};
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The truncated value is tested, not the typed one: 3.7 counts as 3.
    if (fuzzy::is_grid_coordinate(fuzzy::truncate_to_int(values[i]), axis_steps[i])) {
      continue;
    }
    out << "no grid point: " << fuzzy::variables[i].name << ' ';
    if (fuzzy::has_int_truncation(values[i])) {
      out << fuzzy::truncate_to_int(values[i]);
    } else {
      out << values[i];
    }
    // axis_steps holds counts, and coordinates start at 0, so the last one is a step less.
    out << " is outside 0 to " << axis_steps[i] - 1 << std::endl;
    return;
  }
}

void write_outside(std::ostream &out, double speed, double distance, double brake) {
  const std::array<double, 3> values{speed, distance, brake};
  for (std::size_t i = 0; i < values.size(); ++i) {
    const fuzzy::Variable &variable = fuzzy::variables[i];
    if (!fuzzy::within_range(variable, values[i])) {
      // Shown in full because six digits could hide the reason: against a limit of 100,
      // 100.0000001 would print as 100.
      out << "no result: " << variable.name << ' ' << Exactly{values[i]} << " is outside "
          << variable.lowest << " to " << variable.highest << std::endl;
      return;
    }
  }
}

} // namespace console
