// A controller read from a rule file, evaluated exactly: the degrees of the
// inputs, each rule's strength, each output's set at a value, and its crisp
// value in closed form, piece by piece between the set's corners.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "fuzzy/rules/controller.hpp"
#include "fuzzy/rules/input_degrees.hpp"

namespace fuzzy {

// The degree of x in a term: linear between its corners, its first and last
// degree beyond them, the larger of two degrees at a vertical edge. Each
// degree is taken from the higher corner of its piece, y_hi - (y_hi - y_lo) *
// |x - x_hi| / width, as the built-in sets take theirs from their peak.
double term_degree(const Term &term, double x) noexcept;

// True when x is a value of the variable: finite, and within its RANGE where
// it has one.
bool within_variable(const ControllerVariable &variable, double x) noexcept;

// A step of a rule's condition with its operator chosen, as a query runs it:
// `degree` pushes input_degrees[index]; the others replace the top, or the
// top two, as the rule's operators say.
struct ConditionOp {
  enum class Kind : unsigned char { degree, negate, min, prod, bdif, max, asum, bsum } kind;
  std::size_t index; // with `degree`
};

// A rule as a query evaluates it. Where its condition is one operator over
// its terms, left to right (`a AND b AND c`, or a lone `a`), the degrees are
// folded in a loop; any other condition runs its steps.
struct RuleCondition {
  bool folded;
  ConditionOp::Kind kind; // folded, the operator, with two terms or more
  std::size_t first;      // folded, into chain_terms; else into condition_ops
  std::size_t count;
  double weight; // the rule's WITH
};

// Rules whose conditions fold one operator over as many terms: a loop of
// their own gives their strengths, with the operator and the count chosen
// once for all of them.
// Rule j's terms are `terms` of the group's, from first_term + j * terms.
struct RuleGroup {
  ConditionOp::Kind kind; // an operator: a lone term is one of min_pairs
  std::size_t terms;
  std::size_t first_rule; // into grouped_rules
  std::size_t rules;
  std::size_t first_term; // into chain_terms
};

struct GroupedRule {
  std::size_t rule;
  double weight; // the rule's WITH
};

// A rule of two terms joined by MIN, or of one, paired with itself: the MIN
// of a degree with itself is that degree. Most rules are one of the two.
struct PairedRule {
  std::size_t rule;
  std::size_t a; // into input_degrees
  std::size_t b;
  double weight;
};

// A rule's consequent on one output, as a query walks them.
struct OutputConsequent {
  std::size_t rule;
  std::size_t term;
  Activation activation;
};

// A singleton of an output under COGS, with its consequents: `count` of
// them from `first` in the output's list, in the rules' order.
struct SingletonTerm {
  double position;
  std::size_t first;
  std::size_t count;
};

// A rule's consequent on a singleton: its activation of the singleton's
// degree of 1 by the rule's strength s is min(cap, s), a cap of 1 under MIN
// and of infinity under PROD (where it is s * 1, or s), so that every
// consequent is activated alike.
struct SingletonConsequent {
  std::size_t rule;
  double cap;
};

// The same consequent where a query computes the rule's strength in place:
// the MIN of two input degrees (one degree twice, for a lone term) times the
// rule's weight.
struct PairedConsequent {
  std::size_t a; // into input_degrees
  std::size_t b;
  double weight;
  double cap;
};

// A corner of an output's set: B(x), in increasing x; two corners at one x
// make a vertical edge.
struct SetCorner {
  double x;
  double mui;
};

// Where on its output's domain a term may be above 0: it is 0 at every x
// below `from` and above `to`, from either side.
struct LiveSpan {
  double from;
  double to;
};

// One rule's consequent term, activated by the rule's strength.
struct ActivatedTerm {
  std::size_t term;
  double strength;
  Activation activation;
  LiveSpan live; // the term's
};

// A term's degree at x from the left, from the right, and the larger of the
// two, its degree at x.
struct SidedDegrees {
  double left;
  double right;
  double larger;
};

// Where a MIN activation cuts one of an activated term's pieces, and the
// term's degree there, for the term (its place among the activated), or for
// none where the cut lies on a corner.
struct KnotCut {
  static constexpr std::size_t none = static_cast<std::size_t>(-1);
  double x;
  std::size_t term;
  double degree;
};

// Each activated term's degree at a knot, from the left, from the right and
// the larger: the first of room for as many terms as an output can activate.
struct KnotRow {
  std::vector<double> left;
  std::vector<double> right;
  std::vector<double> larger;
  // B at the knot: the three accumulated (without a vertical edge, the larger
  // alone, as the degrees).
  double b_left = 0.0;
  double b_right = 0.0;
  double b_larger = 0.0;
};

// Memory for evaluating one controller, made once when the file is read, so
// that a query allocates nothing: room for every corner B can have, up to a
// few million; the buffers of a larger rule base grow with the sets they
// meet, which is why the calls that fill them may throw std::bad_alloc.
struct ControllerScratch {
  std::vector<double> stack;                     // a condition's operands
  std::vector<double> input_degrees;             // each input's degree in each of its terms
  std::vector<std::size_t> first_term;           // where each input's degrees begin
  std::vector<ConditionOp> condition_ops;        // every rule's condition, one after another
  std::vector<InputDegreeTable> input_tables;    // each input's
  std::vector<RuleCondition> conditions;         // each rule's; a query steps the stepped ones
  std::vector<std::size_t> chain_terms;          // rule_groups' degrees, as indices, group by group
  std::vector<PairedRule> min_pairs;             // the folded rules of one term or MIN of two
  std::vector<RuleGroup> rule_groups;            // the other folded rules, by operator and count
  std::vector<GroupedRule> grouped_rules;        // in their groups' order
  std::vector<std::size_t> stepped_rules;        // the others
  std::vector<ActivatedTerm> activated;          // of one output
  std::vector<std::vector<char>> vertical_edges; // each output's, for each term: it has one
  // Each output's singletons, for COGS, and their consequents term by term;
  // none where a term is no singleton.
  std::vector<std::vector<SingletonTerm>> singletons;
  std::vector<std::vector<SingletonConsequent>> singleton_consequents;
  // Where every output is COGS and every rule a lone term or the MIN of two,
  // as zero-order Sugeno controllers are written: the same consequents, each
  // with what its rule's strength comes from. A query then needs no
  // strengths apart, and makes no call for each part (singleton_values).
  bool paired = false;
  std::vector<std::vector<PairedConsequent>> paired_consequents;
  // Where each activated term is linear: the first of them, as many as the
  // last collect made; their room is kept from query to query.
  std::vector<double> knots;
  std::vector<KnotCut> cuts; // of the terms by MIN activations
  // For each output, what of its knots the file alone fixes: its domain's
  // ends and every term's corners within, sorted and each once.
  std::vector<std::vector<double>> fixed_knots;
  std::vector<std::vector<LiveSpan>> live_spans; // each output's, for each of its terms
  // Each output's consequents in the rules' order, and by term and activation.
  std::vector<std::vector<OutputConsequent>> by_rule;
  std::vector<std::vector<OutputConsequent>> by_term;
  // Each output's terms at its fixed knots, term by term; none beyond a
  // quarter of a million degrees, where the walk computes them.
  std::vector<std::vector<SidedDegrees>> fixed_degrees;
  // Each knot's place among the fixed ones, or for a cut the fixed ones' count
  // and its place among the cuts.
  std::vector<std::size_t> knot_source;
  std::vector<SetCorner> corners;  // B
  std::array<KnotRow, 2> rows;     // at the knot being walked, and the next
  std::vector<std::size_t> cursor; // where each activated term's corners were left off
  // Where no two activated terms share a piece, B's corners are found term
  // by term; false walks every term at every knot, as for any other set. The
  // two give the same corners.
  bool walk_by_term = true;

  double normalised_by = 1.0; // NSUM's divisor, for the last corners made
};

ControllerScratch make_scratch(const Controller &controller);

// Each rule's strength at the inputs (in declaration order): its condition's
// degree times its weight. False, with no strengths, when an input is not a
// value of its variable. `strengths` holds one for each rule.
bool rule_strengths(const Controller &controller, std::span<const double> inputs,
                    std::span<double> strengths, ControllerScratch &scratch) noexcept;

// True when a rule with a consequent on the output fires.
bool output_fires(const Controller &controller, std::size_t output,
                  std::span<const double> strengths) noexcept;

// B(x) of an output: its activated terms accumulated, at any x.
double output_degree(const Controller &controller, std::size_t output,
                     std::span<const double> strengths, double x, ControllerScratch &scratch);

// B's corners over the output's range, into scratch.corners.
void output_corners(const Controller &controller, std::size_t output,
                    std::span<const double> strengths, ControllerScratch &scratch);

// B's area and moment (the integral of x B(x)) from its corners, and its
// height with the smallest and largest x where it reaches it: what the
// methods compute from, for a learner who checks them.
double corners_area(std::span<const SetCorner> corners) noexcept;
double corners_moment(std::span<const SetCorner> corners) noexcept;
struct SetHeight {
  double mui;
  double smallest_x;
  double largest_x;
};
SetHeight corners_height(std::span<const SetCorner> corners) noexcept;

// The output's crisp value by a method (its own where none is given): its
// DEFAULT where no rule fires or B has no area, NaN for NC. A DEFAULT is
// finite, so NaN is never a value. A double, not an optional: GCC returns an
// optional<double> through memory, a stall on each query.
double crisp_output_value(const Controller &controller, std::size_t output,
                          std::span<const double> strengths, std::optional<Defuzzifier> method,
                          ControllerScratch &scratch);

// The same, none for NC.
inline std::optional<double> crisp_output(const Controller &controller, std::size_t output,
                                          std::span<const double> strengths,
                                          std::optional<Defuzzifier> method,
                                          ControllerScratch &scratch) {
  const double value = crisp_output_value(controller, output, strengths, method, scratch);
  return std::isnan(value) ? std::nullopt : std::optional<double>(value);
}

// Every output's crisp value by COGS, for a controller whose scratch is
// `paired`: what rule_strengths and then crisp_output_value give, in one call.
// False, with every value NaN, where an input is not a value of its variable.
bool singleton_values(const Controller &controller, std::span<const double> inputs,
                      std::span<double> values, ControllerScratch &scratch) noexcept;

// The output's domain: its RANGE, or the span of its terms' corners.
struct Domain {
  double low;
  double high;
};
Domain output_domain(const ControllerOutput &output) noexcept;

} // namespace fuzzy
