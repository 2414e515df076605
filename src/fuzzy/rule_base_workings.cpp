// The steps of a rule base's evaluation, for a program that shows them: each
// is the controller's own, so that the workings shown are the ones answered.
#include "fuzzy_brake/rule_base_workings.hpp"

#include <cmath>
#include <limits>
#include <new>

#include "fuzzy/rule_base_value.hpp"

namespace fuzzy_brake {
// Gives the steps of an evaluation one at a time: a term's degree, the rules' strengths, whether
// an output fires, its set and its crisp value. A caller takes the strengths from
// rule_base_strengths and hands them to the output functions, which check their count and the
// output's index but not their values. The terms and rules are copied into public types once, when
// the rule base is made, and later only looked up. Steps that take a workspace overwrite its
// scratch memory, so two threads must not share one.
inline namespace FUZZY_BRAKE_ABI {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The public enumerations list the controller's in its order.
template <typename To, typename From> constexpr To same_enumerator(From value) noexcept {
  // The cast goes by number alone, so both enumerations must list the same meanings in the same
  // order.
  return static_cast<To>(static_cast<int>(value));
}
// An enumerator inserted before a checked one, on one side only, shifts its number and stops the
// build: bdif, for one, must be 2 on both sides.
static_assert(same_enumerator<RuleAnd>(fuzzy::AndOperator::bdif) == RuleAnd::bdif);
static_assert(same_enumerator<RuleOr>(fuzzy::OrOperator::bsum) == RuleOr::bsum);
static_assert(same_enumerator<RuleActivation>(fuzzy::Activation::prod) == RuleActivation::prod);
static_assert(same_enumerator<RuleAccumulation>(fuzzy::Accumulation::nsum) ==
              RuleAccumulation::nsum);
static_assert(same_enumerator<RuleStepKind>(fuzzy::ConditionStep::negate) == RuleStepKind::negate);
static_assert(same_enumerator<RuleStepKind>(fuzzy::ConditionStep::either) == RuleStepKind::either);

std::vector<RuleBaseTerm> terms_of(const fuzzy::ControllerVariable &variable) {
  std::vector<RuleBaseTerm> terms;
  for (const fuzzy::Term &term : variable.terms) {
    // The reference points into the growing vector and holds only until the next emplace_back, so
    // the term's points are added before the next term is begun.
    RuleBaseTerm &t = terms.emplace_back(RuleBaseTerm{{}, term.singleton});
    for (const fuzzy::TermPoint &p : term.points) {
      t.points.push_back({p.x, p.y});
    }
  }
  return terms;
}

// The controller keeps the steps of all its rules in one array, and likewise their consequents; a
// rule holds a start and a count. With first_node 3 and node_count 3, nodes 3, 4 and 5 are copied,
// in their postfix order: two degrees, then the operator that joins them. The input and term of a
// step have a meaning only where it pushes a degree.
RuleBaseRule rule_of(const fuzzy::Controller &controller, const fuzzy::ControllerRule &rule) {
  RuleBaseRule r{rule.name,
                 {},
                 {},
                 rule.weight,
                 same_enumerator<RuleAnd>(rule.and_operator),
                 same_enumerator<RuleOr>(rule.or_operator),
                 same_enumerator<RuleActivation>(rule.activation)};
  for (std::size_t n = 0; n < rule.node_count; ++n) {
    const fuzzy::ConditionNode &node = controller.nodes[rule.first_node + n];
    r.condition.push_back({same_enumerator<RuleStepKind>(node.step), node.input, node.term});
  }
  for (std::size_t k = 0; k < rule.consequent_count; ++k) {
    const fuzzy::Consequent &q = controller.consequents[rule.first_consequent + k];
    r.consequents.push_back({q.output, q.term});
  }
  return r;
}

// The controller's functions index by output and by rule without a check, so each step that takes
// strengths from a caller passes through here first.
bool fits_strengths(const RuleBase &rule_base, std::size_t output,
                    std::span<const double> strengths) noexcept {
  return output < rule_base.controller.outputs.size() &&
         strengths.size() == rule_base.controller.rules.size();
}

// The NaN test is needed because term_degree would answer 0 for it, which looks like a real
// degree. An x beyond the term's corners is no error: the term holds its first or last degree
// there.
double term_at(const fuzzy::ControllerVariable &variable, std::size_t term, double x) noexcept {
  // A NaN lies nowhere, beyond no corner: it has no degree.
  return term < variable.terms.size() && !std::isnan(x)
             ? fuzzy::term_degree(variable.terms[term], x)
             : nan;
}

} // namespace

// The lists keep the controller's order, so an index means the same in both: strength r belongs to
// rules[r], and output o has its terms in output_terms[o] and its accumulation in
// accumulations[o].
RuleBaseContents contents_of(const fuzzy::Controller &controller) {
  RuleBaseContents contents{controller.name, {}, {}, {}, {}};
  for (const fuzzy::ControllerVariable &v : controller.inputs) {
    contents.input_terms.push_back(terms_of(v));
  }
  for (const fuzzy::ControllerOutput &o : controller.outputs) {
    contents.output_terms.push_back(terms_of(o.variable));
    contents.accumulations.push_back(same_enumerator<RuleAccumulation>(o.accumulation));
  }
  for (const fuzzy::ControllerRule &rule : controller.rules) {
    contents.rules.push_back(rule_of(controller, rule));
  }
  return contents;
}

const RuleBaseContents &rule_base_contents(const RuleBase &rule_base) noexcept {
  return rule_base.contents;
}

// The same test as the evaluation's within_variable, made on the public description; the two must
// stay alike, or a value accepted here would be refused there. The ends count as inside. Without a
// RANGE any finite x passes, even one beyond low and high.
bool rule_base_accepts(const RuleBaseVariable &variable, double x) noexcept {
  return std::isfinite(x) && (!variable.has_range || (x >= variable.low && x <= variable.high));
}

double input_term_degree(const RuleBase &rule_base, std::size_t input, std::size_t term,
                         double x) noexcept {
  const fuzzy::Controller &c = rule_base.controller;
  return input < c.inputs.size() ? term_at(c.inputs[input], term, x) : nan;
}

double output_term_degree(const RuleBase &rule_base, std::size_t output, std::size_t term,
                          double x) noexcept {
  const fuzzy::Controller &c = rule_base.controller;
  return output < c.outputs.size() ? term_at(c.outputs[output].variable, term, x) : nan;
}

bool rule_base_strengths(const RuleBase &rule_base, RuleBaseWorkspace &workspace,
                         std::span<const double> inputs, std::span<double> strengths) noexcept {
  const fuzzy::Controller &c = rule_base.controller;
  // The strengths go to the caller's span and not to the workspace, so the span must hold exactly
  // one for each rule before rule_strengths writes by index.
  if (inputs.size() == c.inputs.size() && strengths.size() == c.rules.size() &&
      fuzzy::rule_strengths(c, inputs, strengths, workspace.scratch)) {
    return true;
  }
  for (double &s : strengths) {
    s = nan;
  }
  return false;
}

// False also where the index or the count does not fit. A strength fires only when above 0, so a
// NaN fires nothing.
bool output_fires(const RuleBase &rule_base, std::size_t output,
                  std::span<const double> strengths) noexcept {
  return fits_strengths(rule_base, output, strengths) &&
         fuzzy::output_fires(rule_base.controller, output, strengths);
}

double output_set_degree(const RuleBase &rule_base, RuleBaseWorkspace &workspace,
                         std::size_t output, std::span<const double> strengths, double x) noexcept {
  // Without the NaN test each term would count as 0 and the answer would be a plausible 0. Unlike
  // rule_base_degrees, this does not hold x to the output's range.
  if (!fits_strengths(rule_base, output, strengths) || std::isnan(x)) {
    return nan;
  }
  try {
    return fuzzy::output_degree(rule_base.controller, output, strengths, x, workspace.scratch);
  } catch (const std::bad_alloc &) {
    return nan;
  }
}

// The second member is false only where memory was refused. Strengths that do not fit, a method
// that does not fit and an output without a value each give NaN with true.
OutputValue output_crisp(const RuleBase &rule_base, RuleBaseWorkspace &workspace,
                         std::size_t output, std::span<const double> strengths,
                         std::optional<RuleMethod> method) noexcept {
  if (!fits_strengths(rule_base, output, strengths)) {
    return {nan, true};
  }
  try {
    return {crisp_value(rule_base, output, strengths, method, workspace.scratch), true};
  } catch (const std::bad_alloc &) {
    return {nan, false};
  }
}

RuleBaseSet output_set(const RuleBase &rule_base, RuleBaseWorkspace &workspace, std::size_t output,
                       std::span<const double> strengths) noexcept {
  // What a caller gets on failure: no corners, NaN figures and a false flag. It is replaced only
  // after the last step that can throw.
  RuleBaseSet set{{}, nan, nan, nan, nan, nan, false};
  if (!fits_strengths(rule_base, output, strengths)) {
    return set;
  }
  try {
    fuzzy::output_corners(rule_base.controller, output, strengths, workspace.scratch);
    const std::span<const fuzzy::SetCorner> corners = workspace.scratch.corners;
    // Clearing keeps the capacity, so the copy seldom allocates. Each set overwrites the corners
    // of the one before.
    workspace.corners.clear();
    for (const fuzzy::SetCorner &c : corners) {
      workspace.corners.push_back({c.x, c.mui});
    }
    // Moment over area is the centroid: corners (0, 0), (2, 1) and (4, 0) give area 2 and moment
    // 4, so 2. The height of 0 and the NaN positions stay only where there is no corner at all.
    set = {workspace.corners,
           fuzzy::corners_area(corners),
           fuzzy::corners_moment(corners),
           0.0,
           nan,
           nan,
           true};
    // corners_height reads the first corner, so there must be one. A set that is 0 throughout
    // still has corners: over a domain from 0 to 10 its height is 0, its smallest x 0 and its
    // largest 10.
    if (!corners.empty()) {
      const fuzzy::SetHeight height = fuzzy::corners_height(corners);
      set.height = height.mui;
      set.smallest_x = height.smallest_x;
      set.largest_x = height.largest_x;
    }
  } catch (const std::bad_alloc &) {
    // Drops a half-made copy, so that the workspace does not keep part of a set.
    workspace.corners.clear();
  }
  return set;
}

} // namespace FUZZY_BRAKE_ABI
} // namespace fuzzy_brake
