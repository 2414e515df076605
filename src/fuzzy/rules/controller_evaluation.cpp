#include "fuzzy/rules/controller_evaluation.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "fuzzy/crisp_level.hpp"
#include "fuzzy/fuzzy_operators.hpp"
#include "fuzzy/rounded_crisp.hpp"

namespace fuzzy {
namespace {

enum class Side { left, right, larger };

// The degree on the piece from p to q (p.x < q.x), taken from its higher end.
double piece_degree(const TermPoint &p, const TermPoint &q, double x) noexcept {
  if (p.y >= q.y) {
    return p.y - (p.y - q.y) * (x - p.x) / (q.x - p.x);
  }
  return q.y - (q.y - p.y) * (q.x - x) / (q.x - p.x);
}

// The degree at x, or at a vertical edge the degree on one side of it.
double sided_degree(const Term &term, double x, Side side) noexcept {
  const std::vector<TermPoint> &points = term.points;
  if (points.empty() || std::isnan(x)) {
    return 0.0;
  }
  if (term.singleton) {
    return x == points.front().x && side == Side::larger ? points.front().y : 0.0;
  }
  if (x < points.front().x) {
    return points.front().y;
  }
  if (x > points.back().x) {
    return points.back().y;
  }
  const auto first = std::lower_bound(points.begin(), points.end(), x,
                                      [](const TermPoint &p, double v) { return p.x < v; });
  if (first->x == x) {
    auto last = first;
    double larger = first->y;
    while (last + 1 != points.end() && (last + 1)->x == x) {
      ++last;
      larger = std::max(larger, last->y);
    }
    // Beyond the first and the last corner the term holds their degrees, so
    // the limits from either side are the degrees of the corners on that side.
    switch (side) {
    case Side::left:
      return first->y;
    case Side::right:
      return last->y;
    case Side::larger:
      return larger;
    }
  }
  return piece_degree(*(first - 1), *first, x);
}

double and_of(AndOperator op, double a, double b) noexcept {
  switch (op) {
  case AndOperator::min:
    return fuzzy_min(a, b);
  case AndOperator::prod:
    return a * b;
  case AndOperator::bdif:
    return std::max(0.0, a + b - 1.0);
  }
  return 0.0;
}

double or_of(OrOperator op, double a, double b) noexcept {
  switch (op) {
  case OrOperator::max:
    return fuzzy_max(a, b);
  case OrOperator::asum:
    return a + b - a * b;
  case OrOperator::bsum:
    return std::min(1.0, a + b);
  }
  return 0.0;
}

// The AND or the OR of two degrees, by the operator a condition's step took.
double combined(ConditionOp::Kind kind, double a, double b) noexcept {
  using enum ConditionOp::Kind;
  switch (kind) {
  case min:
    return and_of(AndOperator::min, a, b);
  case prod:
    return and_of(AndOperator::prod, a, b);
  case bdif:
    return and_of(AndOperator::bdif, a, b);
  case max:
    return or_of(OrOperator::max, a, b);
  case asum:
    return or_of(OrOperator::asum, a, b);
  default:
    return or_of(OrOperator::bsum, a, b);
  }
}

// fuzzy_min(a, b) where neither is NaN, as no degree is: then b < a picks
// the same one as b >= a does not, and compilers make this one instruction
// (minsd on x86) where fuzzy_min takes three.
inline double min_of_degrees(double a, double b) noexcept { return b < a ? b : a; }

template <ConditionOp::Kind kind>
double folded_over(const double *degrees, const std::size_t *terms, std::size_t count) noexcept {
  double folded = degrees[terms[0]];
  for (std::size_t i = 1; i < count; ++i) {
    folded = combined(kind, folded, degrees[terms[i]]);
  }
  return folded;
}

// The strengths of a group's rules, its operator fixed for the loop.
template <ConditionOp::Kind kind>
void fold_group(const RuleGroup &group, const GroupedRule *rules, const std::size_t *terms,
                const double *degrees, double *strengths) noexcept {
  const GroupedRule *const end = rules + group.rules;
  if (group.terms == 2) {
    for (; rules != end; ++rules, terms += 2) {
      strengths[rules->rule] = combined(kind, degrees[terms[0]], degrees[terms[1]]) * rules->weight;
    }
  } else {
    for (; rules != end; ++rules, terms += group.terms) {
      strengths[rules->rule] = folded_over<kind>(degrees, terms, group.terms) * rules->weight;
    }
  }
}

void group_strengths(const RuleGroup &group, const ControllerScratch &scratch,
                     const double *degrees, double *strengths) noexcept {
  using enum ConditionOp::Kind;
  const GroupedRule *const rules = scratch.grouped_rules.data() + group.first_rule;
  const std::size_t *const terms = scratch.chain_terms.data() + group.first_term;
  switch (group.kind) {
  case min:
    return fold_group<min>(group, rules, terms, degrees, strengths);
  case prod:
    return fold_group<prod>(group, rules, terms, degrees, strengths);
  case bdif:
    return fold_group<bdif>(group, rules, terms, degrees, strengths);
  case max:
    return fold_group<max>(group, rules, terms, degrees, strengths);
  case asum:
    return fold_group<asum>(group, rules, terms, degrees, strengths);
  case bsum:
    return fold_group<bsum>(group, rules, terms, degrees, strengths);
  default:
    return; // no group has another kind
  }
}

// Any condition, by its steps; the stack is as deep as the deepest
// condition, which make_scratch measured.
double stepped_degree(std::span<const ConditionOp> ops, const double *degrees,
                      double *stack) noexcept {
  std::size_t top = 0;
  for (const ConditionOp &op : ops) {
    using enum ConditionOp::Kind;
    switch (op.kind) {
    case degree:
      stack[top++] = degrees[op.index];
      continue;
    case negate:
      stack[top - 1] = 1.0 - stack[top - 1];
      continue;
    default:
      break;
    }
    --top;
    stack[top - 1] = combined(op.kind, stack[top - 1], stack[top]);
  }
  return stack[0];
}

double activate(Activation activation, double degree, double strength) noexcept {
  return activation == Activation::min ? fuzzy_min(degree, strength) : strength * degree;
}

// The activated terms of one output, into scratch.activated. Under MAX, the
// rules that activate one term the same way are one: the larger strength
// covers the smaller, for MIN and PROD alike. Taken by term, they come in the
// order of the terms, and of the activations within one.
void gather_activated(const Controller &controller, std::size_t output,
                      std::span<const double> strengths, ControllerScratch &scratch) {
  std::vector<ActivatedTerm> &activated = scratch.activated;
  activated.clear();
  const std::vector<LiveSpan> &live = scratch.live_spans[output];
  if (controller.outputs[output].accumulation != Accumulation::max) {
    for (const OutputConsequent &c : scratch.by_rule[output]) {
      if (strengths[c.rule] > 0.0) {
        activated.push_back({c.term, strengths[c.rule], c.activation, live[c.term]});
      }
    }
    return;
  }
  for (const OutputConsequent &c : scratch.by_term[output]) {
    if (!(strengths[c.rule] > 0.0)) {
      continue;
    }
    if (!activated.empty() && activated.back().term == c.term &&
        activated.back().activation == c.activation) {
      activated.back().strength = fuzzy_max(activated.back().strength, strengths[c.rule]);
    } else {
      activated.push_back({c.term, strengths[c.rule], c.activation, live[c.term]});
    }
  }
}

// B at x from the activated terms, before NSUM's normalisation.
double accumulated(const ControllerOutput &output, std::span<const ActivatedTerm> activated,
                   double x, Side side) noexcept {
  double sum = 0.0;
  for (const ActivatedTerm &a : activated) {
    const double mui =
        activate(a.activation, sided_degree(output.variable.terms[a.term], x, side), a.strength);
    sum = output.accumulation == Accumulation::max ? fuzzy_max(sum, mui) : sum + mui;
  }
  return output.accumulation == Accumulation::bsum ? std::min(1.0, sum) : sum;
}

bool live_at(const ActivatedTerm &a, double x) noexcept {
  return x >= a.live.from && x <= a.live.to;
}

// B at x within the output's domain: the terms not live at x are 0 there,
// and adding 0 leaves a sum, or a maximum of degrees, as it was.
double accumulated_live(const ControllerOutput &output, std::span<const ActivatedTerm> activated,
                        double x) noexcept {
  double sum = 0.0;
  for (const ActivatedTerm &a : activated) {
    if (!live_at(a, x)) {
      continue;
    }
    const double mui = activate(
        a.activation, sided_degree(output.variable.terms[a.term], x, Side::larger), a.strength);
    sum = output.accumulation == Accumulation::max ? fuzzy_max(sum, mui) : sum + mui;
  }
  return output.accumulation == Accumulation::bsum ? std::min(1.0, sum) : sum;
}

inline void add_corner(std::vector<SetCorner> &corners, double x, double mui) {
  if (corners.empty() || corners.back().x != x || corners.back().mui != mui) {
    corners.push_back({x, mui});
  }
}

// std::nextafter for finite x and toward, x != toward, without the call.
double step_toward(double x, double toward) noexcept {
  if (x == 0.0) {
    const double least = std::numeric_limits<double>::denorm_min();
    return toward > 0.0 ? least : -least;
  }
  const auto bits = std::bit_cast<std::uint64_t>(x);
  // Away from 0 the magnitude, and so the bits, grow.
  return std::bit_cast<double>((x < toward) == (x > 0.0) ? bits + 1 : bits - 1);
}

// Where a MIN activation cuts a term's piece at its strength: the x on the
// piece whose degree is the strength, moved by an ulp or two until the
// degree there reaches it, so that the cut's corner lies on the plateau.
// Each cut keeps the term's degree there, computed on the way, for the term
// that made it: the same as the walk would compute, where the cut lies
// strictly within the piece.
void add_cuts(const Term &term, std::size_t owner, double strength, double low, double high,
              std::vector<KnotCut> &cuts) {
  const std::vector<TermPoint> &points = term.points;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const TermPoint &p = points[i];
    const TermPoint &q = points[i + 1];
    if (!(p.x < q.x) ||
        !((p.y < strength && q.y > strength) || (p.y > strength && q.y < strength))) {
      continue;
    }
    const bool rising = q.y > p.y;
    const TermPoint &higher = rising ? q : p;
    const TermPoint &lower = rising ? p : q;
    double x = higher.x +
               (rising ? -1.0 : 1.0) * (higher.y - strength) * (q.x - p.x) / (higher.y - lower.y);
    x = std::clamp(x, p.x, q.x);
    const double toward = rising ? q.x : p.x;
    double degree = piece_degree(p, q, x);
    for (int step = 0; step < 64 && degree < strength && x != toward; ++step) {
      x = step_toward(x, toward);
      degree = piece_degree(p, q, x);
    }
    if (x > low && x < high) {
      cuts.push_back({x, p.x < x && x < q.x ? owner : KnotCut::none, degree});
    }
  }
}

// True when two terms or more are above 0 at an end of the piece: a term at 0
// at both is 0 between, and one term alone crosses none. Degrees are never
// below 0, so one of two is above 0 where their sum is: a count with no
// branch to mispredict.
bool two_above_zero(std::span<const double> at_a, std::span<const double> at_b) noexcept {
  std::size_t above = 0;
  for (std::size_t i = 0; i < at_a.size(); ++i) {
    above += at_a[i] + at_b[i] > 0.0 ? std::size_t{1} : std::size_t{0};
  }
  return above >= 2;
}

// The term highest just after a: the larger at a, and of two equal there the
// larger at b.
std::size_t highest_after(std::span<const double> at_a, std::span<const double> at_b) noexcept {
  std::size_t current = 0;
  for (std::size_t i = 1; i < at_a.size(); ++i) {
    if (at_a[i] > at_a[current] || (at_a[i] == at_a[current] && at_b[i] > at_b[current])) {
      current = i;
    }
  }
  return current;
}

// The upper envelope's corners strictly inside (a, b), on which each
// activated term is linear, from its value at_a[i] just right of a to at_b[i]
// just left of b.
void add_envelope_corners(const ControllerOutput &output, std::span<const ActivatedTerm> activated,
                          double a, double b, std::vector<SetCorner> &corners,
                          std::span<const double> at_a, std::span<const double> at_b) {
  if (!two_above_zero(at_a, at_b)) {
    return;
  }
  std::size_t current = highest_after(at_a, at_b);
  double t = 0.0;
  for (std::size_t guard = 0; guard <= activated.size(); ++guard) {
    const double fa = at_a[current];
    const double fb = at_b[current];
    std::size_t next = current;
    double earliest = 1.0;
    for (std::size_t j = 0; j < activated.size(); ++j) {
      if (j == current || !(at_b[j] > fb)) {
        continue;
      }
      const double from_a = fa - at_a[j];
      const double from_b = fb - at_b[j];
      const double crossing = from_a / (from_a - from_b);
      if (crossing > t && crossing < earliest) {
        earliest = crossing;
        next = j;
      }
    }
    if (next == current) {
      return;
    }
    const double x = a + (b - a) * earliest;
    if (x > a && x < b) {
      add_corner(corners, x, accumulated_live(output, activated, x));
    }
    current = next;
    t = earliest;
  }
}

// Where a bounded sum reaches 1 strictly inside (a, b).
void add_bound_corner(const ControllerOutput &output, std::span<const ActivatedTerm> activated,
                      double a, double b, std::vector<SetCorner> &corners,
                      std::span<const double> at_a, std::span<const double> at_b) {
  double sum_a = 0.0;
  double sum_b = 0.0;
  for (std::size_t i = 0; i < activated.size(); ++i) {
    sum_a += at_a[i];
    sum_b += at_b[i];
  }
  if ((sum_a - 1.0) * (sum_b - 1.0) < 0.0) {
    const double x = a + (b - a) * ((sum_a - 1.0) / (sum_a - sum_b));
    if (x > a && x < b) {
      add_corner(corners, x, accumulated_live(output, activated, x));
    }
  }
}

double twice_piece_area(const SetCorner &left, const SetCorner &right) noexcept {
  return (right.x - left.x) * (left.mui + right.mui);
}

// Six times the integral of x * B(x) over a piece; the factors are taken out
// once, after the sum, so that a set of pieces exact in binary, such as one
// triangle, has its centroid exactly at its peak.
double six_piece_moment(const SetCorner &left, const SetCorner &right) noexcept {
  return (right.x - left.x) *
         (left.mui * (2.0 * left.x + right.x) + right.mui * (left.x + 2.0 * right.x));
}

double twice_area(std::span<const SetCorner> corners) noexcept {
  double sum = 0.0;
  for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
    sum += twice_piece_area(corners[i], corners[i + 1]);
  }
  return sum;
}

// What the methods below return where B gives no value: no area, or no
// height. A value is never NaN otherwise, and a plain double comes back in a
// register where an optional would pass through memory.
constexpr double no_value = std::numeric_limits<double>::quiet_NaN();

double centroid(std::span<const SetCorner> corners) noexcept {
  double moment = 0.0;
  double area = 0.0; // twice_area's sum, in one pass with the moment's
  for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
    moment += six_piece_moment(corners[i], corners[i + 1]);
    area += twice_piece_area(corners[i], corners[i + 1]);
  }
  if (!(area > 0.0)) {
    return no_value;
  }
  return moment / (3.0 * area);
}

// The root of y0 t + m t^2 / 2 = area in the form that loses nothing to
// cancellation.
double run_to_area(const SetCorner &left, const SetCorner &right, double area) noexcept {
  const double slope = (right.mui - left.mui) / (right.x - left.x);
  const double squared = std::max(left.mui * left.mui + 2.0 * slope * area, 0.0);
  const double t = 2.0 * area / (left.mui + std::sqrt(squared));
  return std::clamp(t, 0.0, right.x - left.x);
}

double bisector(std::span<const SetCorner> corners) noexcept {
  const double whole = twice_area(corners) / 2.0;
  if (!(whole > 0.0)) {
    return no_value;
  }
  const double half = whole / 2.0;
  double before = 0.0;
  for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
    const double area = twice_piece_area(corners[i], corners[i + 1]) / 2.0;
    if (area > 0.0 && before + area >= half) {
      return corners[i].x + run_to_area(corners[i], corners[i + 1], half - before);
    }
    before += area;
  }
  return corners.back().x;
}

double by_maximum(std::span<const SetCorner> corners, Defuzzifier method) noexcept {
  const SetHeight h = corners_height(corners);
  if (!(h.mui > 0.0)) {
    return no_value;
  }
  switch (method) {
  case Defuzzifier::lm:
    return h.smallest_x;
  case Defuzzifier::rm:
    return h.largest_x;
  default:
    return (h.smallest_x + h.largest_x) / 2.0;
  }
}

// Σ w x / Σ w over the singletons, each w its rules' activations of it
// accumulated in the rules' order, as gathering them would; no set is made.
// A rule that does not fire has a strength of 0, and its activation of 0
// changes no w: so every consequent is taken, with no branch to mispredict.
// `strength` gives a consequent's rule's strength.
template <bool max, typename Consequent, typename Strength>
double singleton_centroid(const std::vector<SingletonTerm> &singletons,
                          const std::vector<Consequent> &consequents, Strength strength,
                          bool bounded) noexcept {
  double weighted = 0.0;
  double weights = 0.0;
  for (const SingletonTerm &singleton : singletons) {
    double w = 0.0;
    const Consequent *const first = consequents.data() + singleton.first;
    for (const Consequent *c = first; c != first + singleton.count; ++c) {
      const double mui = min_of_degrees(c->cap, strength(*c));
      w = max ? fuzzy_max(w, mui) : w + mui;
    }
    const double v = bounded ? std::min(1.0, w) : w;
    weighted += v * singleton.position;
    weights += v;
  }
  if (!(weights > 0.0)) {
    return no_value;
  }
  return weighted / weights;
}

template <typename Consequent, typename Strength>
double singleton_centroid(const ControllerOutput &out, const std::vector<SingletonTerm> &singletons,
                          const std::vector<Consequent> &consequents, Strength strength) noexcept {
  const bool bounded = out.accumulation == Accumulation::bsum;
  return out.accumulation == Accumulation::max
             ? singleton_centroid<true>(singletons, consequents, strength, bounded)
             : singleton_centroid<false>(singletons, consequents, strength, bounded);
}

// A term's degrees at x as sided_degree gives them, for x that never
// decreases from one call to the next: `first` keeps the first corner at or
// after the last x.
SidedDegrees degrees_moving_right(const Term &term, double x, std::size_t &first) noexcept {
  const std::vector<TermPoint> &points = term.points;
  if (points.empty() || term.singleton || std::isnan(x)) {
    return {sided_degree(term, x, Side::left), sided_degree(term, x, Side::right),
            sided_degree(term, x, Side::larger)};
  }
  if (x < points.front().x) {
    return {points.front().y, points.front().y, points.front().y};
  }
  if (x > points.back().x) {
    return {points.back().y, points.back().y, points.back().y};
  }
  // x is within the corners, so a corner at or after it is found.
  const TermPoint *const p = points.data();
  while (p[first].x < x) {
    ++first;
  }
  if (p[first].x == x) {
    std::size_t last = first;
    double larger = p[first].y;
    while (last + 1 < points.size() && p[last + 1].x == x) {
      ++last;
      larger = std::max(larger, p[last].y);
    }
    return {p[first].y, p[last].y, larger};
  }
  const double y = piece_degree(p[first - 1], p[first], x);
  return {y, y, y};
}

// Each activated term's activated degree at x, from each side, into the row.
// Without a vertical edge the three are one, and only `larger` is filled.
// `cursor` keeps each term's place among its corners: x never decreases from
// one call to the next.
template <bool edges>
void knot_row(const ControllerOutput &out, std::span<const ActivatedTerm> activated, double x,
              const SidedDegrees *fixed, std::size_t stride, const KnotCut *cut, KnotRow &row,
              std::span<std::size_t> cursor) noexcept {
  const std::size_t owner = cut != nullptr ? cut->term : KnotCut::none;
  double *const left = row.left.data();
  double *const right = row.right.data();
  double *const larger = row.larger.data();
  const Term *const terms = out.variable.terms.data();
  const bool max = out.accumulation == Accumulation::max;
  // B there from the row, as accumulated() folds the terms, in their order.
  double b_left = 0.0;
  double b_right = 0.0;
  double b_larger = 0.0;
  const auto fold = [max](double sum, double mui) { return max ? fuzzy_max(sum, mui) : sum + mui; };
  const auto put = [&](std::size_t i, const ActivatedTerm &a, const SidedDegrees &d) {
    larger[i] = activate(a.activation, d.larger, a.strength);
    b_larger = fold(b_larger, larger[i]);
    if constexpr (edges) {
      left[i] = activate(a.activation, d.left, a.strength);
      right[i] = activate(a.activation, d.right, a.strength);
      b_left = fold(b_left, left[i]);
      b_right = fold(b_right, right[i]);
    }
  };
  if (fixed != nullptr) {
    // A term is 0 at the fixed knots beyond its span, from either side, and
    // so is its activation: the table needs no test of the span.
    for (std::size_t i = 0; i < activated.size(); ++i) {
      put(i, activated[i], fixed[activated[i].term * stride]);
    }
  } else {
    for (std::size_t i = 0; i < activated.size(); ++i) {
      const ActivatedTerm &a = activated[i];
      if (!live_at(a, x)) {
        put(i, a, {0.0, 0.0, 0.0});
      } else if (i == owner) {
        put(i, a, {cut->degree, cut->degree, cut->degree});
      } else {
        put(i, a, degrees_moving_right(terms[a.term], x, cursor[i]));
      }
    }
  }
  const bool bounded = out.accumulation == Accumulation::bsum;
  row.b_larger = bounded ? std::min(1.0, b_larger) : b_larger;
  if constexpr (edges) {
    row.b_left = bounded ? std::min(1.0, b_left) : b_left;
    row.b_right = bounded ? std::min(1.0, b_right) : b_right;
  }
}

bool has_vertical_edge(const Term &term) noexcept {
  for (std::size_t i = 0; i + 1 < term.points.size(); ++i) {
    if (term.points[i].x == term.points[i + 1].x) {
      return true;
    }
  }
  return term.singleton;
}

// The knots the file alone fixes: the domain's ends and every term's corners
// within, activated or not, so that each piece of B is summed the same way at
// every query.
std::vector<double> knots_of(const ControllerOutput &out) {
  const Domain domain = output_domain(out);
  std::vector<double> knots{domain.low, domain.high};
  for (const Term &term : out.variable.terms) {
    for (const TermPoint &p : term.points) {
      if (p.x > domain.low && p.x < domain.high) {
        knots.push_back(p.x);
      }
    }
  }
  std::sort(knots.begin(), knots.end());
  knots.erase(std::unique(knots.begin(), knots.end()), knots.end());
  return knots;
}

// The first and the last of the fixed knots where the term is above 0 at the
// knot, from either side, or on a piece beside it; between the knots each term
// is linear, so it is 0 on a piece that is 0 at both ends.
LiveSpan live_span(const Term &term, std::span<const double> knots) noexcept {
  LiveSpan span{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  bool right_of_last = false; // above 0 just right of the knot before
  for (std::size_t k = 0; k < knots.size(); ++k) {
    const double x = knots[k];
    const bool left = sided_degree(term, x, Side::left) > 0.0;
    const bool right = sided_degree(term, x, Side::right) > 0.0;
    const bool at = left || right || sided_degree(term, x, Side::larger) > 0.0;
    const bool piece_before = right_of_last || (k > 0 && left);
    const bool piece_after =
        k + 1 < knots.size() && (right || sided_degree(term, knots[k + 1], Side::left) > 0.0);
    right_of_last = right;
    if (at || piece_after) {
      span.from = std::min(span.from, x);
    }
    if (at || piece_before) {
      span.to = x;
    }
  }
  return span;
}

// Where each activated term is linear: the fixed knots and the cuts of MIN
// activations, sorted and each once. The cuts lie within the domain, whose
// ends are fixed knots. knot_source[k] is the knot's place among the fixed
// knots, or for a cut the count of fixed knots and its place among the cuts.
// The knots are the first `made` of the buffers, which are never shrunk, so
// that no query fills them anew: the count comes back.
std::size_t collect_knots(const ControllerOutput &out, std::span<const ActivatedTerm> activated,
                          Domain domain, std::span<const double> fixed, std::vector<KnotCut> &cuts,
                          std::vector<double> &knots, std::vector<std::size_t> &knot_source) {
  // The few cuts sorted apart, then merged into the sorted fixed knots.
  cuts.clear();
  for (std::size_t i = 0; i < activated.size(); ++i) {
    const ActivatedTerm &a = activated[i];
    if (a.activation == Activation::min && a.strength < 1.0) {
      add_cuts(out.variable.terms[a.term], i, a.strength, domain.low, domain.high, cuts);
    }
  }
  std::sort(cuts.begin(), cuts.end(), [](const KnotCut &a, const KnotCut &b) { return a.x < b.x; });
  // Written in place, the count made given back: no test of the room at
  // each knot.
  const std::size_t cut_count = cuts.size();
  if (knots.size() < fixed.size() + cut_count) {
    knots.resize(fixed.size() + cut_count);
    knot_source.resize(fixed.size() + cut_count);
  }
  double *const x = knots.data();
  std::size_t *const source = knot_source.data();
  std::size_t made = 0;
  std::size_t c = 0;
  for (std::size_t f = 0; f < fixed.size(); ++f) {
    for (; c < cut_count && cuts[c].x <= fixed[f]; ++c) {
      if (cuts[c].x < fixed[f] && (made == 0 || x[made - 1] != cuts[c].x)) {
        x[made] = cuts[c].x;
        source[made++] = fixed.size() + c;
      }
    }
    x[made] = fixed[f];
    source[made++] = f;
  }
  return made;
}

// B's corners at a knot: from the left (but at the first knot), its value,
// and from the right (but at the last).
template <bool edges>
void knot_corners(const KnotRow &row, double x, bool first, bool last,
                  std::vector<SetCorner> &corners) {
  if (edges && !first) {
    add_corner(corners, x, row.b_left);
  }
  add_corner(corners, x, row.b_larger);
  if (edges && !last) {
    add_corner(corners, x, row.b_right);
  }
}

// True when two activated terms may both be above 0 on one piece: their
// spans share more than an end. A term above 0 on a piece is live over the
// fixed knots on either side of it. Past 16 terms, taken as true.
bool spans_overlap(std::span<const ActivatedTerm> activated) noexcept {
  if (activated.size() > 16) {
    return true;
  }
  for (std::size_t i = 0; i < activated.size(); ++i) {
    for (std::size_t j = i + 1; j < activated.size(); ++j) {
      const LiveSpan &p = activated[i].live;
      const LiveSpan &q = activated[j].live;
      if (std::max(p.from, q.from) < std::min(p.to, q.to)) {
        return true;
      }
    }
  }
  return false;
}

// B's corners strictly between the knots a and b, from the rows there. Under
// MAX, terms that never share a piece meet at no envelope corner.
template <bool edges>
void piece_corners(const ControllerOutput &out, std::span<const ActivatedTerm> activated, double a,
                   double b, const KnotRow &at_a, const KnotRow &at_b, bool overlap,
                   std::vector<SetCorner> &corners) {
  const std::size_t n = activated.size();
  const std::span<const double> from{edges ? at_a.right.data() : at_a.larger.data(), n};
  const std::span<const double> to{edges ? at_b.left.data() : at_b.larger.data(), n};
  if (out.accumulation == Accumulation::max) {
    if (overlap) {
      add_envelope_corners(out, activated, a, b, corners, from, to);
    }
  } else if (out.accumulation == Accumulation::bsum) {
    add_bound_corner(out, activated, a, b, corners, from, to);
  }
}

// B's corners at each knot and between it and the next, from the terms'
// degrees at this knot and at the next, each term's corners walked once from
// left to right. Where no activated term is live, B is 0: one corner at each
// knot, and nothing to find between.
template <bool edges>
void walk_knots(const ControllerOutput &out, std::span<const ActivatedTerm> activated,
                std::span<const double> knots, std::span<const SidedDegrees> table,
                std::size_t stride, ControllerScratch &scratch) {
  // A fixed knot's degrees come from the table, a cut's are computed but for
  // the degree of the term it cuts.
  const std::size_t *const knot_source = scratch.knot_source.data();
  const SidedDegrees *const tabled = table.empty() ? nullptr : table.data();
  const KnotCut *const cuts = scratch.cuts.data();
  const auto row_at = [&](std::size_t k, KnotRow &row) {
    const std::size_t f = knot_source[k];
    const bool is_fixed = f < stride;
    const SidedDegrees *fixed = is_fixed && tabled != nullptr ? tabled + f : nullptr;
    const KnotCut *cut = is_fixed ? nullptr : cuts + (f - stride);
    knot_row<edges>(out, activated, knots[k], fixed, stride, cut, row, scratch.cursor);
  };
  // The rows hold a degree for every activated term there can be (their
  // first activated.size() are this query's), so that they are never filled
  // anew; so do the cursors.
  for (KnotRow &row : scratch.rows) {
    if (row.larger.size() < activated.size()) {
      row.left.resize(activated.size());
      row.right.resize(activated.size());
      row.larger.resize(activated.size());
    }
  }
  if (scratch.cursor.size() < activated.size()) {
    scratch.cursor.resize(activated.size());
  }
  std::size_t *const cursor = scratch.cursor.data();
  for (std::size_t i = 0; i < activated.size(); ++i) {
    cursor[i] = 0;
  }
  LiveSpan live{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (const ActivatedTerm &a : activated) {
    live = {std::min(live.from, a.live.from), std::max(live.to, a.live.to)};
  }
  const bool overlap = activated.size() > 1 && spans_overlap(activated);
  // The knots are sorted, so those where a term is live run from `begin` to
  // `end`: B is 0 at the others, and the loop over the live ones tests none.
  std::size_t begin = 0;
  while (begin < knots.size() && !(knots[begin] >= live.from)) {
    add_corner(scratch.corners, knots[begin++], 0.0);
  }
  std::size_t end = begin;
  while (end < knots.size() && knots[end] <= live.to) {
    ++end;
  }
  // The rows take turns: the next knot's becomes this one's.
  KnotRow *here = scratch.rows.data();
  KnotRow *next = &scratch.rows[1];
  if (begin < end) {
    row_at(begin, *here);
  }
  for (std::size_t k = begin; k < end; ++k) {
    const double x = knots[k];
    const bool last = k + 1 == knots.size();
    // Beyond the last live knot each term is 0, and so is B.
    const bool to_next = k + 1 < end;
    if (to_next) {
      row_at(k + 1, *next);
    }
    knot_corners<edges>(*here, x, k == 0, last, scratch.corners);
    if (to_next) {
      piece_corners<edges>(out, activated, x, knots[k + 1], *here, *next, overlap, scratch.corners);
      std::swap(here, next);
    }
  }
  for (std::size_t k = end; k < knots.size(); ++k) {
    add_corner(scratch.corners, knots[k], 0.0);
  }
}

// True when each activated term's span begins where those before it end, or
// after: no two share a piece. Without a vertical edge a term is 0 at an end
// of its span within the domain, so B at each knot is the one term live there.
bool spans_in_order(std::span<const ActivatedTerm> activated) noexcept {
  double reach = -std::numeric_limits<double>::infinity();
  for (const ActivatedTerm &a : activated) {
    if (a.live.from < reach) {
      return false;
    }
    reach = std::max(reach, a.live.to);
  }
  return true;
}

// B's corners where the activated terms come in the order of their spans and
// none has a vertical edge: each term's cuts merged with the fixed knots of
// its span, and B 0 at the fixed knots between. The same corners as the walk
// over every term at every knot, with one term's degree at each. No two
// knots share an x, so no corner repeats the one before.
void walk_by_term(const ControllerOutput &out, std::span<const ActivatedTerm> activated,
                  Domain domain, std::span<const double> fixed, std::span<const SidedDegrees> table,
                  ControllerScratch &scratch) {
  std::vector<SetCorner> &corners = scratch.corners;
  std::vector<KnotCut> &cuts = scratch.cuts;
  const std::size_t stride = fixed.size();
  const bool max = out.accumulation == Accumulation::max;
  // As knot_row folds the row, with every other term 0. One activated degree
  // is never above 1, so BSUM's bound changes nothing.
  const auto add = [&](double x, const ActivatedTerm &a, double degree) {
    const double mui = activate(a.activation, degree, a.strength);
    corners.push_back({x, max ? fuzzy_max(0.0, mui) : 0.0 + mui});
  };
  std::size_t f = 0;
  for (std::size_t i = 0; i < activated.size(); ++i) {
    const ActivatedTerm &a = activated[i];
    if (!(a.live.from <= a.live.to)) {
      continue; // 0 over the whole domain, and no span to begin at
    }
    for (; f < stride && fixed[f] < a.live.from; ++f) {
      corners.push_back({fixed[f], 0.0});
    }
    cuts.clear();
    if (a.activation == Activation::min && a.strength < 1.0) {
      // A term's pieces, and so its cuts, come from left to right.
      add_cuts(out.variable.terms[a.term], i, a.strength, domain.low, domain.high, cuts);
    }
    const SidedDegrees *const degrees = table.data() + a.term * stride;
    // Read once: GCC reads them again after every corner stored.
    const KnotCut *cut = cuts.data();
    const KnotCut *const cuts_end = cut + cuts.size();
    for (; f < stride && fixed[f] <= a.live.to; ++f) {
      // A cut at a fixed knot is that knot; one within a piece is its owner's,
      // and the pieces of one term share no x within.
      for (; cut != cuts_end && cut->x <= fixed[f]; ++cut) {
        if (cut->x < fixed[f]) {
          add(cut->x, a, cut->degree);
        }
      }
      add(fixed[f], a, degrees[f].larger);
    }
  }
  for (; f < stride; ++f) {
    corners.push_back({fixed[f], 0.0});
  }
}

// B's corners from the knots of every activated term, each walked at each.
void walk_every_term(const ControllerOutput &out, std::span<const ActivatedTerm> activated,
                     Domain domain, bool edges, std::span<const double> fixed,
                     std::span<const SidedDegrees> table, ControllerScratch &scratch) {
  const std::span<const double> knots =
      std::span<const double>(scratch.knots)
          .first(collect_knots(out, activated, domain, fixed, scratch.cuts, scratch.knots,
                               scratch.knot_source));
  // Each kind of walk its own loop: without edges, no sided degree is kept.
  if (edges) {
    walk_knots<true>(out, activated, knots, table, fixed.size(), scratch);
  } else {
    walk_knots<false>(out, activated, knots, table, fixed.size(), scratch);
  }
}

void normalise(const ControllerOutput &out, ControllerScratch &scratch) noexcept {
  scratch.normalised_by = 1.0;
  if (out.accumulation == Accumulation::nsum) {
    for (const SetCorner &c : scratch.corners) {
      scratch.normalised_by = std::max(scratch.normalised_by, c.mui);
    }
    for (SetCorner &c : scratch.corners) {
      c.mui /= scratch.normalised_by;
    }
  }
}

} // namespace

double term_degree(const Term &term, double x) noexcept {
  return sided_degree(term, x, Side::larger);
}

double corners_area(std::span<const SetCorner> corners) noexcept {
  return twice_area(corners) / 2.0;
}

double corners_moment(std::span<const SetCorner> corners) noexcept {
  double moment = 0.0;
  for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
    moment += six_piece_moment(corners[i], corners[i + 1]);
  }
  return moment / 6.0;
}

SetHeight corners_height(std::span<const SetCorner> corners) noexcept {
  SetHeight h{0.0, corners.front().x, corners.front().x};
  for (const SetCorner &corner : corners) {
    if (corner.mui > h.mui) {
      h = {corner.mui, corner.x, corner.x};
    } else if (corner.mui == h.mui) {
      h.largest_x = corner.x;
    }
  }
  return h;
}

bool within_variable(const ControllerVariable &variable, double x) noexcept {
  return std::isfinite(x) && (!variable.has_range || (x >= variable.low && x <= variable.high));
}

Domain output_domain(const ControllerOutput &output) noexcept {
  const ControllerVariable &v = output.variable;
  if (v.has_range) {
    return {v.low, v.high};
  }
  Domain domain{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (const Term &term : v.terms) {
    for (const TermPoint &p : term.points) {
      domain.low = std::min(domain.low, p.x);
      domain.high = std::max(domain.high, p.x);
    }
  }
  return domain;
}

namespace {

ConditionOp condition_op(const ControllerRule &rule, const ConditionNode &node,
                         std::span<const std::size_t> first_term) noexcept {
  using enum ConditionOp::Kind;
  switch (node.step) {
  case ConditionStep::is:
    return {degree, first_term[node.input] + node.term};
  case ConditionStep::negate:
    return {negate, 0};
  case ConditionStep::both:
    return {rule.and_operator == AndOperator::min    ? min
            : rule.and_operator == AndOperator::prod ? prod
                                                     : bdif,
            0};
  case ConditionStep::either:
    break;
  }
  return {rule.or_operator == OrOperator::max    ? max
          : rule.or_operator == OrOperator::asum ? asum
                                                 : bsum,
          0};
}

// The stack the deepest condition needs, measured here again, not taken on
// trust: the evaluation writes the stack unchecked. Each `is` pushes, each
// AND and OR pops one.
std::size_t deepest_condition(const Controller &controller) noexcept {
  std::size_t deepest = 1;
  for (const ControllerRule &rule : controller.rules) {
    std::size_t depth = 0;
    for (std::size_t n = 0; n < rule.node_count; ++n) {
      const ConditionStep step = controller.nodes[rule.first_node + n].step;
      if (step == ConditionStep::is) {
        deepest = std::max(deepest, ++depth);
      } else if (step != ConditionStep::negate && depth > 0) {
        --depth;
      }
    }
  }
  return deepest;
}

// The rule's steps as a fold where they are `a`, or `a b op`, `c op`, ... with
// one operator throughout: the same operations in the same order.
RuleCondition condition_of(const ControllerRule &rule, std::size_t first,
                           std::span<const ConditionOp> ops, std::vector<std::size_t> &terms) {
  using enum ConditionOp::Kind;
  const RuleCondition stepped{false, degree, first, ops.size(), rule.weight};
  if (ops.empty() || ops.size() % 2 == 0 || ops[0].kind != degree) {
    return stepped;
  }
  const ConditionOp::Kind kind = ops.size() > 1 ? ops[2].kind : degree;
  for (std::size_t i = 1; i < ops.size(); i += 2) {
    if (ops[i].kind != degree || ops[i + 1].kind != kind || kind == degree || kind == negate) {
      return stepped;
    }
  }
  const RuleCondition folded{true, kind, terms.size(), ops.size() / 2 + 1, rule.weight};
  terms.push_back(ops[0].index);
  for (std::size_t i = 1; i < ops.size(); i += 2) {
    terms.push_back(ops[i].index);
  }
  return folded;
}

// The folded rules of a lone term or a MIN of two into min_pairs, the other
// folded ones into groups of one operator and count, in the rules' order
// within each, their terms laid out again group by group; the rest apart.
void group_rules(ControllerScratch &scratch) {
  std::vector<std::size_t> folded;
  for (std::size_t r = 0; r < scratch.conditions.size(); ++r) {
    (scratch.conditions[r].folded ? folded : scratch.stepped_rules).push_back(r);
  }
  // By kind and count, then by rule: the rules' order within each, as a
  // stable sort keeps it, with no buffer of the sort's own.
  std::sort(folded.begin(), folded.end(), [&](std::size_t a, std::size_t b) {
    const RuleCondition &x = scratch.conditions[a];
    const RuleCondition &y = scratch.conditions[b];
    if (x.kind != y.kind) {
      return x.kind < y.kind;
    }
    return x.count != y.count ? x.count < y.count : a < b;
  });
  std::vector<std::size_t> terms;
  for (const std::size_t r : folded) {
    RuleCondition &c = scratch.conditions[r];
    if (c.count == 1 || (c.count == 2 && c.kind == ConditionOp::Kind::min)) {
      const std::size_t a = scratch.chain_terms[c.first];
      scratch.min_pairs.push_back({r, a, scratch.chain_terms[c.first + c.count - 1], c.weight});
      continue;
    }
    if (scratch.rule_groups.empty() || scratch.rule_groups.back().kind != c.kind ||
        scratch.rule_groups.back().terms != c.count) {
      scratch.rule_groups.push_back(
          {c.kind, c.count, scratch.grouped_rules.size(), 0, terms.size()});
    }
    ++scratch.rule_groups.back().rules;
    scratch.grouped_rules.push_back({r, c.weight});
    const std::size_t first = terms.size();
    terms.insert(terms.end(), scratch.chain_terms.begin() + static_cast<std::ptrdiff_t>(c.first),
                 scratch.chain_terms.begin() + static_cast<std::ptrdiff_t>(c.first + c.count));
    c.first = first;
  }
  scratch.chain_terms = std::move(terms);
}

void add_conditions(const Controller &controller, ControllerScratch &scratch) {
  scratch.stack.assign(deepest_condition(controller), 0.0);
  for (const ControllerVariable &input : controller.inputs) {
    scratch.first_term.push_back(scratch.input_degrees.size());
    scratch.input_degrees.resize(scratch.input_degrees.size() + degree_room(input.terms.size()));
    scratch.input_tables.push_back(make_input_table(input));
  }
  for (const ControllerRule &rule : controller.rules) {
    const std::size_t first = scratch.condition_ops.size();
    for (std::size_t n = 0; n < rule.node_count; ++n) {
      scratch.condition_ops.push_back(
          condition_op(rule, controller.nodes[rule.first_node + n], scratch.first_term));
    }
    scratch.conditions.push_back(condition_of(
        rule, first, std::span(scratch.condition_ops).subspan(first), scratch.chain_terms));
  }
  group_rules(scratch);
}

void add_consequents(const Controller &controller, ControllerScratch &scratch) {
  scratch.by_rule.resize(controller.outputs.size());
  for (std::size_t r = 0; r < controller.rules.size(); ++r) {
    const ControllerRule &rule = controller.rules[r];
    for (std::size_t c = 0; c < rule.consequent_count; ++c) {
      const Consequent &consequent = controller.consequents[rule.first_consequent + c];
      scratch.by_rule[consequent.output].push_back({r, consequent.term, rule.activation});
    }
  }
  scratch.by_term = scratch.by_rule;
  for (std::vector<OutputConsequent> &list : scratch.by_term) {
    // The rules' order within a term and activation, as the list had it.
    std::sort(list.begin(), list.end(), [](const OutputConsequent &a, const OutputConsequent &b) {
      if (a.term != b.term) {
        return a.term < b.term;
      }
      return a.activation != b.activation ? a.activation < b.activation : a.rule < b.rule;
    });
  }
}

// An output's singletons, where every term is one, each with its consequents
// in the rules' order.
void add_singletons(const Controller &controller, std::size_t output, ControllerScratch &scratch) {
  const std::vector<Term> &terms = controller.outputs[output].variable.terms;
  std::vector<SingletonTerm> &singletons = scratch.singletons.emplace_back();
  std::vector<SingletonConsequent> &consequents = scratch.singleton_consequents.emplace_back();
  if (!std::all_of(terms.begin(), terms.end(), [](const Term &t) { return t.singleton; })) {
    return;
  }
  for (std::size_t t = 0; t < terms.size(); ++t) {
    const std::size_t first = consequents.size();
    for (const OutputConsequent &c : scratch.by_rule[output]) {
      if (c.term == t) {
        const bool min = c.activation == Activation::min;
        consequents.push_back({c.rule, min ? 1.0 : std::numeric_limits<double>::infinity()});
      }
    }
    singletons.push_back({terms[t].points.front().x, first, consequents.size() - first});
  }
}

// What of an output's set the file alone fixes: its knots, where each term is
// live, and each term's degrees at the knots.
void add_fixed_parts(const ControllerOutput &out, ControllerScratch &scratch) {
  std::vector<char> &edges = scratch.vertical_edges.emplace_back();
  for (const Term &term : out.variable.terms) {
    edges.push_back(has_vertical_edge(term) ? 1 : 0);
  }
  const std::vector<double> &fixed = scratch.fixed_knots.emplace_back(knots_of(out));
  std::vector<LiveSpan> &spans = scratch.live_spans.emplace_back();
  for (const Term &term : out.variable.terms) {
    spans.push_back(live_span(term, fixed));
  }
  std::vector<SidedDegrees> &table = scratch.fixed_degrees.emplace_back();
  // Beyond a quarter of a million degrees (6 MB) the walk computes them.
  constexpr std::size_t most_tabled = std::size_t{1} << 18;
  if (out.variable.terms.size() * fixed.size() > most_tabled) {
    return;
  }
  table.reserve(out.variable.terms.size() * fixed.size());
  for (const Term &term : out.variable.terms) {
    for (const double x : fixed) {
      std::size_t first = 0;
      table.push_back(degrees_moving_right(term, x, first));
    }
  }
}

// Room for every corner B can have, so that a query allocates nothing.
void reserve_for_sets(const Controller &controller, ControllerScratch &scratch) {
  std::size_t most_activated = 0;
  std::size_t most_knots = 0;
  std::size_t most_corners = 0;
  for (std::size_t o = 0; o < controller.outputs.size(); ++o) {
    const std::size_t activated = scratch.by_rule[o].size();
    std::size_t points = 0;
    for (const Term &term : controller.outputs[o].variable.terms) {
      points += term.points.size();
    }
    // Each corner of a term, a cut of each of its pieces by each activation,
    // and the range's ends; on each piece between, an envelope corner for
    // each activated term.
    const std::size_t knots = 2 + points + activated * points;
    most_activated = std::max(most_activated, activated);
    most_knots = std::max(most_knots, knots);
    most_corners = std::max(most_corners, 3 * knots + knots * (activated + 1));
  }
  // A bound of many millions is a rule file of thousands of rules on one
  // output: its buffers then grow with the sets they meet.
  constexpr std::size_t most_reserved = std::size_t{1} << 22;
  scratch.activated.reserve(most_activated);
  scratch.cursor.resize(most_activated);
  for (KnotRow &row : scratch.rows) {
    row.left.resize(most_activated);
    row.right.resize(most_activated);
    row.larger.resize(most_activated);
  }
  scratch.knots.resize(std::min(most_knots, most_reserved));
  scratch.knot_source.resize(std::min(most_knots, most_reserved));
  scratch.cuts.reserve(std::min(most_knots, most_reserved));
  scratch.corners.reserve(std::min(most_corners, most_reserved));
}

// The singletons' consequents with their rules' pairs of degrees, where
// every output is COGS and every rule one of min_pairs.
void add_paired_consequents(const Controller &controller, ControllerScratch &scratch) {
  const bool cogs =
      std::all_of(controller.outputs.begin(), controller.outputs.end(),
                  [](const ControllerOutput &o) { return o.method == Defuzzifier::cogs; });
  if (controller.builtin || !cogs || scratch.min_pairs.size() != controller.rules.size()) {
    return;
  }
  std::vector<const PairedRule *> pair_of(controller.rules.size());
  for (const PairedRule &pair : scratch.min_pairs) {
    pair_of[pair.rule] = &pair;
  }
  for (const std::vector<SingletonConsequent> &consequents : scratch.singleton_consequents) {
    std::vector<PairedConsequent> &paired = scratch.paired_consequents.emplace_back();
    for (const SingletonConsequent &c : consequents) {
      const PairedRule &pair = *pair_of[c.rule];
      paired.push_back({pair.a, pair.b, pair.weight, c.cap});
    }
  }
  scratch.paired = true;
}

} // namespace

ControllerScratch make_scratch(const Controller &controller) {
  ControllerScratch scratch;
  add_conditions(controller, scratch);
  add_consequents(controller, scratch);
  for (std::size_t o = 0; o < controller.outputs.size(); ++o) {
    add_singletons(controller, o, scratch);
    add_fixed_parts(controller.outputs[o], scratch);
  }
  add_paired_consequents(controller, scratch);
  reserve_for_sets(controller, scratch);
  return scratch;
}

bool rule_strengths(const Controller &controller, std::span<const double> inputs,
                    std::span<double> strengths, ControllerScratch &scratch) noexcept {
  const std::size_t input_count = controller.inputs.size();
  if (inputs.size() < input_count) {
    return false;
  }
  if (controller.builtin) {
    for (std::size_t i = 0; i < input_count; ++i) {
      if (!within_variable(controller.inputs[i], inputs[i])) {
        return false;
      }
    }
    // The built-in's own sets give the same doubles, without the walk below.
    const Strengths w = fuzzy::rule_strengths(inputs[0], inputs[1]);
    strengths[0] = w.rule1;
    strengths[1] = w.rule2;
    return true;
  }
  // Each input's degree in each of its terms, once: the rules name the same
  // few terms many times over.
  double *const degrees = scratch.input_degrees.data();
  for (std::size_t i = 0; i < input_count; ++i) {
    if (!within_variable(controller.inputs[i], inputs[i])) {
      return false;
    }
    input_degrees(scratch.input_tables[i], controller.inputs[i], inputs[i],
                  degrees + scratch.first_term[i]);
  }
  for (const PairedRule &pair : scratch.min_pairs) {
    strengths[pair.rule] = min_of_degrees(degrees[pair.a], degrees[pair.b]) * pair.weight;
  }
  for (const RuleGroup &group : scratch.rule_groups) {
    group_strengths(group, scratch, degrees, strengths.data());
  }
  const ConditionOp *const ops = scratch.condition_ops.data();
  for (const std::size_t r : scratch.stepped_rules) {
    const RuleCondition &c = scratch.conditions[r];
    strengths[r] =
        stepped_degree({ops + c.first, c.count}, degrees, scratch.stack.data()) * c.weight;
  }
  return true;
}

bool output_fires(const Controller &controller, std::size_t output,
                  std::span<const double> strengths) noexcept {
  for (std::size_t r = 0; r < controller.rules.size(); ++r) {
    if (!(strengths[r] > 0.0)) {
      continue;
    }
    const ControllerRule &rule = controller.rules[r];
    for (std::size_t c = 0; c < rule.consequent_count; ++c) {
      if (controller.consequents[rule.first_consequent + c].output == output) {
        return true;
      }
    }
  }
  return false;
}

void output_corners(const Controller &controller, std::size_t output,
                    std::span<const double> strengths, ControllerScratch &scratch) {
  const ControllerOutput &out = controller.outputs[output];
  gather_activated(controller, output, strengths, scratch);
  const std::span<const ActivatedTerm> activated = scratch.activated;
  const Domain domain = output_domain(out);
  std::vector<SetCorner> &corners = scratch.corners;
  corners.clear();
  if (!(domain.low <= domain.high)) {
    return;
  }
  // Without a vertical edge, B's limits from either side are its value.
  const std::vector<char> &has_edge = scratch.vertical_edges[output];
  const bool edges = std::any_of(activated.begin(), activated.end(),
                                 [&](const ActivatedTerm &a) { return has_edge[a.term] != 0; });
  const std::span<const SidedDegrees> table = scratch.fixed_degrees[output];
  const std::span<const double> fixed = scratch.fixed_knots[output];
  if (!edges && scratch.walk_by_term && domain.low < domain.high && !table.empty() &&
      spans_in_order(activated)) {
    walk_by_term(out, activated, domain, fixed, table, scratch);
  } else {
    walk_every_term(out, activated, domain, edges, fixed, table, scratch);
  }
  normalise(out, scratch);
}

double output_degree(const Controller &controller, std::size_t output,
                     std::span<const double> strengths, double x, ControllerScratch &scratch) {
  const ControllerOutput &out = controller.outputs[output];
  gather_activated(controller, output, strengths, scratch);
  const double mui = accumulated(out, scratch.activated, x, Side::larger);
  if (out.accumulation != Accumulation::nsum) {
    return mui;
  }
  output_corners(controller, output, strengths, scratch);
  return mui / scratch.normalised_by;
}

namespace {

// The value where there is one, else the output's DEFAULT, NaN for NC.
double or_default(double value, const ControllerOutput &out) noexcept {
  if (!std::isnan(value) || !out.has_default) {
    return value;
  }
  return out.default_value;
}

double by_corners(std::span<const SetCorner> corners, Defuzzifier method) noexcept {
  switch (method) {
  case Defuzzifier::cog:
    return centroid(corners);
  case Defuzzifier::coa:
    return bisector(corners);
  default:
    return by_maximum(corners, method);
  }
}

} // namespace

double crisp_output_value(const Controller &controller, std::size_t output,
                          std::span<const double> strengths, std::optional<Defuzzifier> method,
                          ControllerScratch &scratch) {
  const ControllerOutput &out = controller.outputs[output];
  const Defuzzifier chosen = method.value_or(out.method);
  if (chosen == Defuzzifier::cogs) {
    // No rule fired where the weights sum to 0.
    const auto strength = [&](const SingletonConsequent &c) { return strengths[c.rule]; };
    return or_default(singleton_centroid(out, scratch.singletons[output],
                                         scratch.singleton_consequents[output], strength),
                      out);
  }
  const std::vector<OutputConsequent> &consequents = scratch.by_rule[output];
  if (std::none_of(consequents.begin(), consequents.end(),
                   [&](const OutputConsequent &c) { return strengths[c.rule] > 0.0; })) {
    return or_default(no_value, out);
  }
  if (controller.builtin && (chosen == Defuzzifier::cog || chosen == Defuzzifier::coa)) {
    // Two strengths decide B, and its values come nearest to the exact ones.
    return or_default(chosen == Defuzzifier::cog ? nearest_centroid(strengths[0], strengths[1])
                                                 : nearest_bisector(strengths[0], strengths[1]),
                      out);
  }
  output_corners(controller, output, strengths, scratch);
  if (scratch.corners.empty()) {
    return or_default(no_value, out);
  }
  return or_default(by_corners(scratch.corners, chosen), out);
}

bool singleton_values(const Controller &controller, std::span<const double> inputs,
                      std::span<double> values, ControllerScratch &scratch) noexcept {
  double *const degrees = scratch.input_degrees.data();
  // Read once: GCC reads each again after every store of a degree.
  const std::size_t input_count = controller.inputs.size();
  const ControllerVariable *const variables = controller.inputs.data();
  const InputDegreeTable *const tables = scratch.input_tables.data();
  const std::size_t *const first_term = scratch.first_term.data();
  for (std::size_t i = 0; i < input_count; ++i) {
    if (!within_variable(variables[i], inputs[i])) {
      std::fill(values.begin(), values.end(), no_value);
      return false;
    }
    input_degrees(tables[i], variables[i], inputs[i], degrees + first_term[i]);
  }
  // Each strength as rule_strengths computes it, where it is used.
  const auto strength = [&](const PairedConsequent &c) {
    return min_of_degrees(degrees[c.a], degrees[c.b]) * c.weight;
  };
  for (std::size_t o = 0; o < controller.outputs.size(); ++o) {
    const ControllerOutput &out = controller.outputs[o];
    values[o] = or_default(
        singleton_centroid(out, scratch.singletons[o], scratch.paired_consequents[o], strength),
        out);
  }
  return true;
}

} // namespace fuzzy
