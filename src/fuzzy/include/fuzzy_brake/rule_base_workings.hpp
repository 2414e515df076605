// What a rule base holds in full and each step of its evaluation, for a
// program that shows its workings to someone checking a controller, as
// fuzzy_brake --rules --check and --explain do: every term's corners, every
// rule's condition and consequents, each rule's strength, and each output's
// set B with its corners and what the methods compute from them. The values
// are those rule_base.hpp's functions give, step by step. Nothing here throws.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fuzzy_brake/rule_base.hpp"

namespace fuzzy_brake {
inline namespace FUZZY_BRAKE_ABI {

// ---- What a rule base holds ----

struct RuleBasePoint {
  double x;
  double y;
};

// A term: linear between its corners, holding its first and last degree
// beyond them; two corners at one x are a vertical edge, where the degree is
// the larger. A singleton, of a COGS output, is the one point (x, 1).
struct RuleBaseTerm {
  std::vector<RuleBasePoint> points;
  bool singleton;
};

enum class RuleAnd { min, prod, bdif };
enum class RuleOr { max, asum, bsum };
enum class RuleActivation { min, prod };
enum class RuleAccumulation { max, bsum, nsum };

// A condition in postfix order: `is` pushes an input's degree in one of its
// terms, `negate` replaces the top with 1 minus it, `both` and `either`
// replace the top two with their AND and their OR.
enum class RuleStepKind { is, negate, both, either };
struct RuleStep {
  RuleStepKind kind;
  std::size_t input; // with `is`
  std::size_t term;
};

struct RuleConsequent {
  std::size_t output;
  std::size_t term;
};

struct RuleBaseRule {
  std::string name; // its number or name in the file
  std::vector<RuleStep> condition;
  std::vector<RuleConsequent> consequents;
  double weight; // WITH; 1 without
  RuleAnd and_operator;
  RuleOr or_operator;
  RuleActivation activation;
};

struct RuleBaseContents {
  std::string name; // of the FUNCTION_BLOCK
  // Each variable's terms, in the order of RuleBaseVariable::terms.
  std::vector<std::vector<RuleBaseTerm>> input_terms;
  std::vector<std::vector<RuleBaseTerm>> output_terms;
  std::vector<RuleAccumulation> accumulations; // one for each output
  std::vector<RuleBaseRule> rules;             // in the file's order
};

const RuleBaseContents &rule_base_contents(const RuleBase &rule_base) noexcept;

// True when x is a value of the variable: finite, and within its RANGE where
// it has one. The evaluations refuse exactly the values this refuses.
bool rule_base_accepts(const RuleBaseVariable &variable, double x) noexcept;

// True where the method can be taken of the output's terms: COGS of
// singletons alone, the centroid and the bisector of point lists alone, which
// have an area. rule_base_crisp gives NaN by a method that does not fit.
bool rule_method_fits(const RuleBaseOutput &output, RuleMethod method) noexcept;

// ---- Each step of an evaluation ----

// The degree of x in an input's or an output's term, at any x but NaN; NaN
// for NaN and for no such term.
double input_term_degree(const RuleBase &rule_base, std::size_t input, std::size_t term,
                         double x) noexcept;
double output_term_degree(const RuleBase &rule_base, std::size_t output, std::size_t term,
                          double x) noexcept;

// Each rule's strength at the inputs, into `strengths` (one for each rule):
// its condition's degree times its weight. False, every strength NaN, where
// rule_base_crisp would refuse the inputs.
bool rule_base_strengths(const RuleBase &rule_base, RuleBaseWorkspace &workspace,
                         std::span<const double> inputs, std::span<double> strengths) noexcept;

// The calls below take the strengths from rule_base_strengths; other
// strengths, or an output that does not exist, give NaN, false or no set.

// True when a rule with a consequent on the output has a strength above 0.
bool output_fires(const RuleBase &rule_base, std::size_t output,
                  std::span<const double> strengths) noexcept;

// B(x): the output's activated terms accumulated, at any x but NaN.
double output_set_degree(const RuleBase &rule_base, RuleBaseWorkspace &workspace,
                         std::size_t output, std::span<const double> strengths, double x) noexcept;

// One output's value of rule_base_crisp, from the strengths: NaN where it has
// none. `made` is false, the value NaN, where the memory for its set was refused.
struct OutputValue {
  double value;
  bool made;
};
OutputValue output_crisp(const RuleBase &rule_base, RuleBaseWorkspace &workspace,
                         std::size_t output, std::span<const double> strengths,
                         std::optional<RuleMethod> method = std::nullopt) noexcept;

struct RuleBaseCorner {
  double x;
  double mui;
};

// B over the output's domain: its corners in increasing x (two at one x make
// a vertical edge), its area, its moment (the integral of x B(x)), and its
// height with the smallest and largest x where it reaches it (0, and NaN,
// without corners). The corners live in the workspace until its next
// output_set. `made` is false, with no corners, where the memory for them was
// refused.
struct RuleBaseSet {
  std::span<const RuleBaseCorner> corners;
  double area;
  double moment;
  double height;
  double smallest_x;
  double largest_x;
  bool made;
};

RuleBaseSet output_set(const RuleBase &rule_base, RuleBaseWorkspace &workspace, std::size_t output,
                       std::span<const double> strengths) noexcept;

} // namespace FUZZY_BRAKE_ABI
} // namespace fuzzy_brake
