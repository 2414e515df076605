// A rule base's contents and the steps of its evaluation, through the public
// headers alone: what the file holds, and steps that give, one by one, the
// answers the whole evaluations give.
#include "fuzzy_brake/rule_base_workings.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using fuzzy_brake::RuleMethod;
using fuzzy_brake::RuleStepKind;

// Takes rule bases apart and checks that the pieces agree with the whole. Rule strengths are
// computed first from the inputs; the steps for one output then take those strengths and give its
// fuzzy set, its degree at a level or its crisp value, and the last two must equal the whole
// evaluations exactly. Other tests compare the stored contents with the example files, and check
// single terms, range checks and which methods fit which terms. A step asked for an output that
// does not exist answers with NaN or false instead of failing.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

std::string example(const char *name) { return std::string(FUZZY_BRAKE_EXAMPLES) + "/" + name; }

fuzzy_brake::RuleBasePtr read(const char *name) {
  fuzzy_brake::RuleBaseReading reading = fuzzy_brake::read_rule_base_file(example(name));
  EXPECT_TRUE(reading.errors.empty()) << name;
  return std::move(reading.rule_base);
}

// Equality for results in which NaN stands for no value: two NaNs match, a NaN and a number do
// not, and numbers are compared without tolerance.
bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

TEST(RuleBaseWorkings, ContentsHoldWhatTheFileSays) {
  const fuzzy_brake::RuleBasePtr climate = read("climate.fcl");
  ASSERT_NE(climate, nullptr);
  const fuzzy_brake::RuleBaseContents &c = fuzzy_brake::rule_base_contents(*climate);
  EXPECT_EQ(c.name, "climate");
  ASSERT_EQ(c.input_terms.size(), 2U);
  ASSERT_EQ(c.input_terms[0].size(), 3U); // cold, warm, hot
  // Terms are indexed by variable first and then by place among its terms, so [0][0] is
  // temperature's cold, stored as the corner points of its line.
  const std::vector<fuzzy_brake::RuleBasePoint> &cold = c.input_terms[0][0].points;
  ASSERT_EQ(cold.size(), 3U);
  EXPECT_EQ(cold[1].x, 5.0);
  EXPECT_EQ(cold[1].y, 1.0);
  EXPECT_EQ(cold[2].x, 15.0);
  EXPECT_EQ(cold[2].y, 0.0);
  EXPECT_FALSE(c.input_terms[0][0].singleton);
  ASSERT_EQ(c.output_terms.size(), 2U);
  EXPECT_EQ(c.output_terms[0][2].points.size(), 4U); // fast: TRAPE 50 80 100 100
  EXPECT_EQ(c.accumulations, (std::vector{fuzzy_brake::RuleAccumulation::bsum,
                                          fuzzy_brake::RuleAccumulation::bsum}));
  ASSERT_EQ(c.rules.size(), 4U);
  // RULE 2 : IF temperature IS warm AND NOT humidity IS humid THEN fan IS slow, heater IS off;
  const fuzzy_brake::RuleBaseRule &two = c.rules[1];
  EXPECT_EQ(two.name, "2");
  // A condition is kept in postfix order, operands before their operator. Here warm and humid give
  // two degrees, negate turns the latter, and both joins them: degrees 0.6 and 0.3 become 0.6 and
  // 0.7, then 0.42 under the PROD operator.
  ASSERT_EQ(two.condition.size(), 4U);
  EXPECT_EQ(two.condition[0].kind, RuleStepKind::is);
  EXPECT_EQ(two.condition[0].input, 0U);
  EXPECT_EQ(two.condition[0].term, 1U);
  EXPECT_EQ(two.condition[1].kind, RuleStepKind::is);
  EXPECT_EQ(two.condition[1].input, 1U);
  EXPECT_EQ(two.condition[1].term, 1U);
  EXPECT_EQ(two.condition[2].kind, RuleStepKind::negate);
  EXPECT_EQ(two.condition[3].kind, RuleStepKind::both);
  ASSERT_EQ(two.consequents.size(), 2U);
  EXPECT_EQ(two.consequents[1].output, 1U);
  EXPECT_EQ(two.consequents[1].term, 0U);
  EXPECT_EQ(two.and_operator, fuzzy_brake::RuleAnd::prod);
  EXPECT_EQ(two.or_operator, fuzzy_brake::RuleOr::asum);
  EXPECT_EQ(two.activation, fuzzy_brake::RuleActivation::prod);
  EXPECT_EQ(two.weight, 1.0);
  EXPECT_EQ(c.rules[0].condition[2].kind, RuleStepKind::either);
  EXPECT_EQ(c.rules[2].weight, 0.8);

  const fuzzy_brake::RuleBasePtr dosing = read("dosing.fcl");
  const fuzzy_brake::RuleBaseTerm &half =
      fuzzy_brake::rule_base_contents(*dosing).output_terms[0][1];
  EXPECT_TRUE(half.singleton);
  ASSERT_EQ(half.points.size(), 1U);
  EXPECT_EQ(half.points[0].x, 50.0);
}

// The steps, taken one by one, give every answer of the whole evaluations,
// bit for bit, on every example file and the built-in rule base.
TEST(RuleBaseWorkings, StepsGiveTheWholeAnswers) {
  std::vector<fuzzy_brake::RuleBasePtr> files;
  for (const char *name : {"braking.fcl", "tipper.fcl", "climate.fcl", "dosing.fcl"}) {
    files.push_back(read(name));
  }
  // These pointers own nothing: files keeps the rule bases read above alive, so it has to outlast
  // this list.
  std::vector<const fuzzy_brake::RuleBase *> bases{&fuzzy_brake::builtin_rule_base()};
  for (const fuzzy_brake::RuleBasePtr &file : files) {
    bases.push_back(file.get());
  }
  std::mt19937_64 random(11);
  for (const fuzzy_brake::RuleBase *base : bases) {
    const auto inputs = fuzzy_brake::rule_base_inputs(*base);
    const auto outputs = fuzzy_brake::rule_base_outputs(*base);
    const fuzzy_brake::RuleBaseWorkspacePtr workspace = fuzzy_brake::make_workspace(*base);
    std::vector<double> values(inputs.size());
    std::vector<double> levels(outputs.size());
    // The sizes must match the rule base: one value for each input, one strength for each rule,
    // one result for each output.
    std::vector<double> strengths(fuzzy_brake::rule_base_contents(*base).rules.size());
    std::vector<double> whole(outputs.size());
    for (int n = 0; n < 3000; ++n) {
      for (std::size_t i = 0; i < inputs.size(); ++i) {
        values[i] = std::uniform_real_distribution<double>(inputs[i].low, inputs[i].high)(random);
      }
      for (std::size_t o = 0; o < outputs.size(); ++o) {
        const fuzzy_brake::RuleBaseVariable &v = outputs[o].variable;
        levels[o] = std::uniform_real_distribution<double>(v.low, v.high)(random);
      }
      // The strengths depend on the inputs alone, so this one call serves every output and method
      // tried at this point.
      ASSERT_TRUE(fuzzy_brake::rule_base_strengths(*base, *workspace, values, strengths));
      ASSERT_TRUE(fuzzy_brake::rule_base_degrees(*base, *workspace, values, levels, whole));
      // whole holds the degrees only until the method loop writes crisp values over them, so they
      // are compared here first.
      for (std::size_t o = 0; o < outputs.size(); ++o) {
        ASSERT_EQ(fuzzy_brake::output_set_degree(*base, *workspace, o, strengths, levels[o]),
                  whole[o]);
      }
      // The empty optional asks for the method the file gives the output. Methods that do not suit
      // the terms, such as centroid for dosing's singletons, are tried as well, and the step must
      // then give NaN where the whole evaluation does.
      for (const std::optional<RuleMethod> method :
           {std::optional<RuleMethod>(), std::optional(RuleMethod::centroid),
            std::optional(RuleMethod::bisector), std::optional(RuleMethod::mom),
            std::optional(RuleMethod::som), std::optional(RuleMethod::lom),
            std::optional(RuleMethod::cogs)}) {
        ASSERT_TRUE(fuzzy_brake::rule_base_crisp(*base, *workspace, values, whole, method));
        for (std::size_t o = 0; o < outputs.size(); ++o) {
          const fuzzy_brake::OutputValue step =
              fuzzy_brake::output_crisp(*base, *workspace, o, strengths, method);
          // made tells that the step could be taken, not that it found a value: it is true even
          // where the value is NaN.
          ASSERT_TRUE(step.made);
          ASSERT_TRUE(same(step.value, whole[o])) << step.value << " " << whole[o];
        }
      }
    }
  }
}

// The set's measures are those its methods take: a file's centroid is its
// moment over its area, and mom, som and lom lie where its height is.
TEST(RuleBaseWorkings, TheSetMeasuresWhatTheMethodsTake) {
  const fuzzy_brake::RuleBasePtr tipper = read("tipper.fcl");
  const fuzzy_brake::RuleBaseWorkspacePtr workspace = fuzzy_brake::make_workspace(*tipper);
  std::array<double, 3> strengths{};
  std::array<double, 1> value{};
  for (const std::array<double, 2> inputs :
       {std::array{3.0, 8.0}, std::array{0.0, 0.0}, std::array{5.0, 5.0}, std::array{9.5, 2.0}}) {
    ASSERT_TRUE(fuzzy_brake::rule_base_strengths(*tipper, *workspace, inputs, strengths));
    // Some rule must fire for this output, or the set would be flat at 0 and the division of
    // moment by area below would be 0 by 0.
    ASSERT_TRUE(fuzzy_brake::output_fires(*tipper, 0, strengths));
    // The set is read again after three more evaluations in the same workspace, so its corners
    // have to survive them.
    const fuzzy_brake::RuleBaseSet set = fuzzy_brake::output_set(*tipper, *workspace, 0, strengths);
    ASSERT_TRUE(set.made);
    ASSERT_GE(set.corners.size(), 2U);
    EXPECT_EQ(set.corners.front().x, 0.0); // the range's ends
    EXPECT_EQ(set.corners.back().x, 30.0);
    fuzzy_brake::rule_base_crisp(*tipper, *workspace, inputs, value, RuleMethod::centroid);
    // The quotient is formed here once more, so it may differ from the library's in the last
    // digits; EXPECT_DOUBLE_EQ allows 4 units in the last place. The som and lom positions are
    // compared exactly.
    EXPECT_DOUBLE_EQ(set.moment / set.area, value[0]);
    fuzzy_brake::rule_base_crisp(*tipper, *workspace, inputs, value, RuleMethod::som);
    EXPECT_EQ(set.smallest_x, value[0]);
    fuzzy_brake::rule_base_crisp(*tipper, *workspace, inputs, value, RuleMethod::lom);
    EXPECT_EQ(set.largest_x, value[0]);
    for (const fuzzy_brake::RuleBaseCorner &corner : set.corners) {
      EXPECT_LE(corner.mui, set.height);
      // B at a vertical edge is the larger of its two corners there.
      EXPECT_GE(fuzzy_brake::output_set_degree(*tipper, *workspace, 0, strengths, corner.x),
                corner.mui);
    }
  }
}

TEST(RuleBaseWorkings, TermDegreesAreTheFiles) {
  const fuzzy_brake::RuleBasePtr tipper = read("tipper.fcl");
  struct Case {
    bool input;
    std::size_t variable;
    std::size_t term;
    double x;
    double degree;
  };
  // A term's degree does not depend on the variable's range: at -5 poor keeps the 1 of its first
  // corner. Average at 12.5 is (12.5 - 10) / (15 - 10) = 0.5. An index past the last term or
  // variable gives NaN.
  for (const Case &c : {
           Case{true, 0, 0, 0.0, 1.0},   // poor at its first corner
           Case{true, 0, 0, 2.0, 0.5},   // halfway down
           Case{true, 0, 0, -5.0, 1.0},  // beyond its first corner: held
           Case{true, 0, 1, 5.0, 1.0},   // good's peak
           Case{true, 1, 1, 10.0, 1.0},  // delicious, TRAPE 7 9 10 10
           Case{false, 0, 1, 12.5, 0.5}, // average, TRIAN 10 15 20
           Case{false, 0, 2, 30.0, 0.0}, // generous's right foot
           Case{true, 0, 3, 5.0, nan},   // no such term
           Case{true, 2, 0, 5.0, nan},   // no such input
           Case{false, 1, 0, 5.0, nan},  // no such output
           Case{true, 0, 1, nan, nan},   // NaN in, NaN out
       }) {
    const double got = c.input ? fuzzy_brake::input_term_degree(*tipper, c.variable, c.term, c.x)
                               : fuzzy_brake::output_term_degree(*tipper, c.variable, c.term, c.x);
    EXPECT_TRUE(same(got, c.degree)) << c.variable << " " << c.term << " " << c.x << ": " << got;
  }
}

// A value the steps accept is one the evaluations take, and the other way round.
TEST(RuleBaseWorkings, AcceptsWhatTheEvaluationsTake) {
  const fuzzy_brake::RuleBasePtr dosing = read("dosing.fcl");
  const fuzzy_brake::RuleBaseWorkspacePtr workspace = fuzzy_brake::make_workspace(*dosing);
  const fuzzy_brake::RuleBaseVariable &acidity = fuzzy_brake::rule_base_inputs(*dosing)[0];
  const fuzzy_brake::RuleBaseVariable &valve = fuzzy_brake::rule_base_outputs(*dosing)[0].variable;
  std::array<double, 1> value{};
  // nextafter gives the doubles right beside 0 and 14, so the range check and the evaluation must
  // agree at both ends down to the last bit.
  for (const double x : {0.0, 14.0, 7.0, std::nextafter(0.0, -1.0), std::nextafter(14.0, 15.0),
                         -0.0, nan, infinity, -infinity, 1e300}) {
    const bool taken = fuzzy_brake::rule_base_crisp(*dosing, *workspace, std::array{x, 5.0}, value);
    EXPECT_EQ(fuzzy_brake::rule_base_accepts(acidity, x), taken) << x;
  }
  // An output without a RANGE takes any finite value.
  EXPECT_FALSE(valve.has_range);
  // This output's low and high, 0 and 100, are merely the span of its terms and do not bind it, so
  // -1e300 is accepted although it lies far below them.
  EXPECT_TRUE(fuzzy_brake::rule_base_accepts(valve, -1e300));
  EXPECT_FALSE(fuzzy_brake::rule_base_accepts(valve, nan));
  EXPECT_FALSE(fuzzy_brake::rule_base_accepts(valve, infinity));
}

TEST(RuleBaseWorkings, RefusesStepsOfNothing) {
  const fuzzy_brake::RuleBasePtr climate = read("climate.fcl");
  const fuzzy_brake::RuleBaseWorkspacePtr workspace = fuzzy_brake::make_workspace(*climate);
  std::array<double, 4> strengths{};
  std::array<double, 3> too_many{};
  EXPECT_FALSE(fuzzy_brake::rule_base_strengths(*climate, *workspace, std::array{20.0}, strengths));
  // A refused call overwrites the strengths with NaN, so that old ones cannot pass for new.
  EXPECT_TRUE(std::isnan(strengths[0]));
  EXPECT_FALSE(
      fuzzy_brake::rule_base_strengths(*climate, *workspace, std::array{20.0, 50.0}, too_many));
  EXPECT_FALSE(
      fuzzy_brake::rule_base_strengths(*climate, *workspace, std::array{99.0, 50.0}, strengths));
  EXPECT_TRUE(std::isnan(strengths[3]));
  // Real strengths are needed from here on, so that the refusals below come from the wrong output,
  // size or level and not from NaN left by the call before.
  ASSERT_TRUE(
      fuzzy_brake::rule_base_strengths(*climate, *workspace, std::array{20.0, 50.0}, strengths));
  // An output that does not exist, or strengths not one for each rule.
  EXPECT_FALSE(fuzzy_brake::output_fires(*climate, 2, strengths));
  EXPECT_FALSE(fuzzy_brake::output_fires(*climate, 0, too_many));
  EXPECT_TRUE(std::isnan(fuzzy_brake::output_set_degree(*climate, *workspace, 2, strengths, 5.0)));
  EXPECT_TRUE(std::isnan(fuzzy_brake::output_set_degree(*climate, *workspace, 0, too_many, 5.0)));
  EXPECT_TRUE(std::isnan(fuzzy_brake::output_set_degree(*climate, *workspace, 0, strengths, nan)));
  EXPECT_TRUE(std::isnan(fuzzy_brake::output_crisp(*climate, *workspace, 2, strengths).value));
  const fuzzy_brake::RuleBaseSet none = fuzzy_brake::output_set(*climate, *workspace, 0, too_many);
  EXPECT_FALSE(none.made);
  EXPECT_TRUE(none.corners.empty());
}

TEST(RuleBaseWorkings, MethodsFitTheirTerms) {
  const fuzzy_brake::RuleBasePtr tipper = read("tipper.fcl");
  const fuzzy_brake::RuleBasePtr dosing = read("dosing.fcl");
  const fuzzy_brake::RuleBaseOutput &lists = fuzzy_brake::rule_base_outputs(*tipper)[0];
  const fuzzy_brake::RuleBaseOutput &singletons = fuzzy_brake::rule_base_outputs(*dosing)[0];
  struct Case {
    RuleMethod method;
    bool lists;
    bool singletons;
  };
  // Centroid and bisector divide an area, which singletons lack, and cogs weighs separate points,
  // which a list of corners does not provide; mom, som and lom need just the places where the set
  // is highest, so they fit both.
  for (const Case &c :
       {Case{RuleMethod::centroid, true, false}, Case{RuleMethod::bisector, true, false},
        Case{RuleMethod::mom, true, true}, Case{RuleMethod::som, true, true},
        Case{RuleMethod::lom, true, true}, Case{RuleMethod::cogs, false, true}}) {
    EXPECT_EQ(fuzzy_brake::rule_method_fits(lists, c.method), c.lists);
    EXPECT_EQ(fuzzy_brake::rule_method_fits(singletons, c.method), c.singletons);
  }
}

} // namespace
