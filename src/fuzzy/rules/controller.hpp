// A rule base read from a rule file: its variables, their terms as point
// lists, and its rules, as plain data. The evaluation is in
// controller_evaluation.hpp, the reading in fcl_reader.hpp.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace fuzzy {

// A corner of a term: the term is linear between its corners and holds its
// first and its last degree beyond them.
struct TermPoint {
  double x;
  double y;
};

struct Term {
  std::string name; // as the file writes it
  // x never decreases; two corners may share an x, a vertical edge, where the
  // degree is the larger of the two.
  std::vector<TermPoint> points;
  bool singleton = false; // one point, (x, 1), of a COGS output
};

struct ControllerVariable {
  std::string name; // as declared
  bool has_range = false;
  double low = 0.0; // the RANGE, ends included
  double high = 0.0;
  std::vector<Term> terms;
};

enum class AndOperator { min, prod, bdif };
enum class OrOperator { max, asum, bsum };
enum class Activation { min, prod };
enum class Accumulation { max, bsum, nsum };

// The IEC 61131-7 methods; this program's names beside them.
enum class Defuzzifier {
  cog,  // centroid
  coa,  // bisector
  mm,   // mom
  lm,   // som
  rm,   // lom
  cogs, // the centroid of singletons
};

struct ControllerOutput {
  ControllerVariable variable;
  Defuzzifier method = Defuzzifier::cog;
  bool has_default = false; // false: NC, no value where no rule fires
  double default_value = 0.0;
  Accumulation accumulation = Accumulation::max;
};

// A rule's condition, in postfix order: `is` pushes the degree of an input
// in a term, `negate` replaces the top with 1 - it, `both` and `either`
// replace the top two with their AND and their OR.
enum class ConditionStep { is, negate, both, either };

struct ConditionNode {
  ConditionStep step;
  std::size_t input = 0; // with `is`
  std::size_t term = 0;
};

struct Consequent {
  std::size_t output;
  std::size_t term;
};

struct ControllerRule {
  std::string name;       // its number or name in the file
  std::size_t first_node; // into Controller::nodes
  std::size_t node_count;
  std::size_t first_consequent; // into Controller::consequents
  std::size_t consequent_count;
  double weight = 1.0; // WITH
  AndOperator and_operator = AndOperator::min;
  OrOperator or_operator = OrOperator::max;
  Activation activation = Activation::min;
  std::size_t line = 0;
};

struct Controller {
  std::string name; // of the FUNCTION_BLOCK
  std::vector<ControllerVariable> inputs;
  std::vector<ControllerOutput> outputs;
  std::vector<ConditionNode> nodes;
  std::vector<Consequent> consequents;
  std::vector<ControllerRule> rules;
  // True where the rule base computes what the built-in one does: the same
  // terms, rules and operators, whatever the names. Its centroid and bisector
  // then come from the built-in's computation, nearest to the exact value.
  bool builtin = false;
};

} // namespace fuzzy
