// A rule file's rule base evaluated by hand: each operator, each method,
// WITH and NOT, vertical edges, plateaus, DEFAULT and NC, each to its fraction.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "fuzzy/rules/controller_evaluation.hpp"
#include "fuzzy/rules/fcl_reader.hpp"

namespace {

using fuzzy::Defuzzifier;

// Inputs a and b over 0 to 4 with terms that are the value itself over 4
// (up) and its complement (down); output z over 0 to 4 with the terms given.
std::string controller_text(const std::string &block, const std::string &output_terms,
                            const std::string &output_extra = "") {
  return "FUNCTION_BLOCK t\n"
         "VAR_INPUT a : REAL; b : REAL; END_VAR\n"
         "VAR_OUTPUT z : REAL; END_VAR\n"
         "FUZZIFY a RANGE := (0 .. 4); TERM up := (0, 0) (4, 1); TERM down := (0, 1) (4, 0); "
         "END_FUZZIFY\n"
         "FUZZIFY b RANGE := (0 .. 4); TERM up := (0, 0) (4, 1); TERM down := (0, 1) (4, 0); "
         "END_FUZZIFY\n"
         "DEFUZZIFY z RANGE := (0 .. 4); " +
         output_terms + output_extra +
         " END_DEFUZZIFY\n"
         "RULEBLOCK r " +
         block + " END_RULEBLOCK\nEND_FUNCTION_BLOCK\n";
}

struct Evaluated {
  fuzzy::Controller controller;
  fuzzy::ControllerScratch scratch;
  std::vector<double> strengths;
};

Evaluated evaluate(const std::string &text, std::vector<double> inputs) {
  fuzzy::RuleFileReading reading = fuzzy::read_rule_text(text);
  EXPECT_TRUE(reading.errors.empty()) << (reading.errors.empty() ? "" : reading.errors[0].message);
  Evaluated e{std::move(reading.controller), {}, {}};
  e.scratch = fuzzy::make_scratch(e.controller);
  e.strengths.assign(e.controller.rules.size(), 0.0);
  EXPECT_TRUE(fuzzy::rule_strengths(e.controller, inputs, e.strengths, e.scratch));
  return e;
}

struct StrengthCase {
  const char *block;
  double a;
  double b;
  double strength;
};

// a = 2 and b = 1 are up 0.5 and 0.25 (down 0.5 and 0.75), exact in binary.
TEST(ControllerEvaluation, EachOperatorToItsFraction) {
  const std::vector<StrengthCase> cases{
      {"RULE 1 : IF a IS up AND b IS up THEN z IS one;", 2, 1, 0.25},
      {"AND : PROD; RULE 1 : IF a IS up AND b IS up THEN z IS one;", 2, 1, 0.125},
      {"AND : BDIF; RULE 1 : IF a IS up AND b IS up THEN z IS one;", 2, 1, 0.0},
      {"AND : BDIF; RULE 1 : IF a IS up AND b IS up THEN z IS one;", 3, 2, 0.25},
      {"RULE 1 : IF a IS up OR b IS up THEN z IS one;", 2, 1, 0.5},
      {"AND : PROD; RULE 1 : IF a IS up OR b IS up THEN z IS one;", 2, 1, 0.625},
      {"OR : ASUM; RULE 1 : IF a IS up OR b IS up THEN z IS one;", 2, 1, 0.625},
      {"OR : BSUM; RULE 1 : IF a IS up OR b IS up THEN z IS one;", 3, 2, 1.0},
      {"OR : BSUM; RULE 1 : IF a IS up OR b IS up THEN z IS one;", 2, 1, 0.75},
      {"RULE 1 : IF NOT a IS up THEN z IS one;", 1, 0, 0.75},
      {"RULE 1 : IF a IS NOT up THEN z IS one;", 1, 0, 0.75},
      {"RULE 1 : IF a IS up THEN z IS one WITH 0.5;", 3, 0, 0.375},
      {"RULE 1 : IF a IS up OR b IS up AND b IS down THEN z IS one;", 2, 1, 0.5},
      {"RULE 1 : IF (a IS up OR b IS up) AND b IS down THEN z IS one;", 2, 1, 0.5},
      {"RULE 1 : IF (a IS down OR b IS up) AND NOT (a IS up) THEN z IS one;", 1, 1, 0.75},
  };
  for (const StrengthCase &c : cases) {
    const Evaluated e =
        evaluate(controller_text(c.block, "TERM one := (0, 1) (4, 1);"), {c.a, c.b});
    EXPECT_EQ(e.strengths[0], c.strength) << c.block << " at " << c.a << ", " << c.b;
  }
}

// Each rule's strength at 2000 random points, against `expected` of the
// degrees of a up and down and of b up and down there.
template <typename Expected>
void expect_strengths(const std::string &rules, std::uint64_t seed, Expected expected) {
  const fuzzy::RuleFileReading reading =
      fuzzy::read_rule_text(controller_text(rules, "TERM one := (0, 1) (4, 1);"));
  ASSERT_TRUE(reading.errors.empty());
  fuzzy::ControllerScratch scratch = fuzzy::make_scratch(reading.controller);
  std::vector<double> strengths(reading.controller.rules.size());
  std::mt19937_64 generator(seed);
  std::uniform_real_distribution<double> uniform(0.0, 4.0);
  const fuzzy::ControllerVariable &a = reading.controller.inputs[0];
  const fuzzy::ControllerVariable &b = reading.controller.inputs[1];
  for (int i = 0; i < 2000; ++i) {
    const std::vector<double> inputs{uniform(generator), uniform(generator)};
    ASSERT_TRUE(fuzzy::rule_strengths(reading.controller, inputs, strengths, scratch));
    const std::vector<double> e = expected(
        fuzzy::term_degree(a.terms[0], inputs[0]), fuzzy::term_degree(a.terms[1], inputs[0]),
        fuzzy::term_degree(b.terms[0], inputs[1]), fuzzy::term_degree(b.terms[1], inputs[1]));
    ASSERT_EQ(e.size(), strengths.size());
    for (std::size_t r = 0; r < e.size(); ++r) {
      ASSERT_EQ(strengths[r], e[r]) << "rule " << r + 1 << " at " << inputs[0] << ", " << inputs[1];
    }
  }
}

// Products and sums of three degrees round differently as they are grouped:
// each rule's strength is its own grouping's, in the order the file writes.
TEST(ControllerEvaluation, EachConditionGroupsAsWritten) {
  const std::string rules = "AND : PROD; OR : ASUM;"
                            "RULE 1 : IF a IS up AND b IS up AND a IS down THEN z IS one;"
                            "RULE 2 : IF a IS up AND (b IS up AND a IS down) THEN z IS one;"
                            "RULE 3 : IF a IS up OR b IS down OR b IS up THEN z IS one;"
                            "RULE 4 : IF a IS up OR (b IS down OR b IS up) THEN z IS one;"
                            "RULE 5 : IF b IS down AND a IS up OR a IS down THEN z IS one;"
                            "RULE 6 : IF b IS down THEN z IS one WITH 0.3;"
                            "RULE 7 : IF NOT b IS down AND a IS down AND a IS up THEN z IS one;";
  const auto asum = [](double x, double y) { return x + y - x * y; };
  bool groupings_differ = false;
  expect_strengths(rules, 5, [&](double ua, double da, double ub, double db) {
    std::vector<double> expected{(ua * ub) * da,         ua * (ub * da),    asum(asum(ua, db), ub),
                                 asum(ua, asum(db, ub)), asum(db * ua, da), db * 0.3,
                                 ((1.0 - db) * da) * ua};
    groupings_differ = groupings_differ || expected[0] != expected[1] || expected[2] != expected[3];
    return expected;
  });
  EXPECT_TRUE(groupings_differ); // else the test could not tell the groupings apart
}

// Under MIN and MAX the rules of each shape are evaluated together, a lone
// term and MIN of two as one kind, longer folds by operator and length, and
// the rest step by step: each strength still lands on its own rule.
TEST(ControllerEvaluation, EachRuleOfEachShapeKeepsItsStrength) {
  const std::string rules = "RULE 1 : IF a IS down AND b IS up AND a IS up THEN z IS one;"
                            "RULE 2 : IF b IS down THEN z IS one WITH 0.3;"
                            "RULE 3 : IF a IS up OR b IS up THEN z IS one;"
                            "RULE 4 : IF a IS up AND b IS down THEN z IS one;"
                            "RULE 5 : IF NOT a IS up THEN z IS one;"
                            "RULE 6 : IF a IS up THEN z IS one;"
                            "RULE 7 : IF b IS up AND a IS down THEN z IS one WITH 0.6;"
                            "RULE 8 : IF a IS up OR b IS down OR a IS down THEN z IS one WITH 0.8;"
                            "RULE 9 : IF a IS up AND a IS up THEN z IS one;"
                            "RULE 10 : IF b IS down OR a IS down THEN z IS one;";
  const auto min = [](double x, double y) { return std::min(x, y); };
  const auto max = [](double x, double y) { return std::max(x, y); };
  expect_strengths(rules, 6, [&](double ua, double da, double ub, double db) {
    return std::vector<double>{min(min(da, ub), ua),
                               db * 0.3,
                               max(ua, ub),
                               min(ua, db),
                               1.0 - ua,
                               ua,
                               min(ub, da) * 0.6,
                               max(max(ua, db), da) * 0.8,
                               ua,
                               max(db, da)};
  });
}

// Under MAX, three terms that cross twice on one piece, and a fourth, first,
// that shares no piece with them: B's corners take both crossings, and its
// centroid is B's, integrated apart from the corners.
TEST(ControllerEvaluation, TheEnvelopeTakesEachCrossingOnAPiece) {
  const std::string text =
      "FUNCTION_BLOCK t\n"
      "VAR_INPUT a : REAL; END_VAR\nVAR_OUTPUT z : REAL; END_VAR\n"
      "FUZZIFY a RANGE := (0 .. 4); TERM up := (0, 0) (4, 1); END_FUZZIFY\n"
      "DEFUZZIFY z RANGE := (0 .. 8);"
      " TERM far := (6, 0) (7, 1) (8, 0);"
      " TERM rising := (0, 0) (4, 1) (5, 0);"
      " TERM falling := (0, 1) (4, 0);"
      " TERM level := (0, 0.6) (4, 0.6) (5, 0);"
      " METHOD : COG; END_DEFUZZIFY\n"
      "RULEBLOCK r ACCU : MAX;"
      " RULE 1 : IF a IS up THEN z IS far; RULE 2 : IF a IS up THEN z IS rising;"
      " RULE 3 : IF a IS up THEN z IS falling; RULE 4 : IF a IS up THEN z IS level;"
      " END_RULEBLOCK\nEND_FUNCTION_BLOCK\n";
  Evaluated e = evaluate(text, {4.0});
  fuzzy::output_corners(e.controller, 0, e.strengths, e.scratch);
  std::vector<double> inside;
  for (const fuzzy::SetCorner &c : e.scratch.corners) {
    if (c.x > 0.0 && c.x < 4.0) {
      inside.push_back(c.x);
      EXPECT_NEAR(c.mui, 0.6, 1e-15) << c.x;
    }
  }
  ASSERT_EQ(inside.size(), 2U);
  EXPECT_NEAR(inside[0], 1.6, 1e-15);
  EXPECT_NEAR(inside[1], 2.4, 1e-15);
  // The midpoint rule over B's own degrees.
  constexpr int steps = 80000;
  double area = 0.0;
  double moment = 0.0;
  for (int i = 0; i < steps; ++i) {
    const double x = 8.0 * (i + 0.5) / steps;
    const double mui = fuzzy::output_degree(e.controller, 0, e.strengths, x, e.scratch);
    area += mui;
    moment += x * mui;
  }
  const std::optional<double> got =
      fuzzy::crisp_output(e.controller, 0, e.strengths, std::nullopt, e.scratch);
  ASSERT_TRUE(got.has_value());
  EXPECT_NEAR(*got, moment / area, 1e-7);
}

TEST(ControllerEvaluation, AValueOutsideItsRangeHasNoStrengths) {
  const fuzzy::RuleFileReading reading = fuzzy::read_rule_text(
      controller_text("RULE 1 : IF a IS up THEN z IS one;", "TERM one := (0, 1) (4, 1);"));
  fuzzy::ControllerScratch scratch = fuzzy::make_scratch(reading.controller);
  std::vector<double> strengths(1);
  for (const double a : {-0.001, 4.001, std::nan(""), HUGE_VAL}) {
    const std::vector<double> inputs{a, 1.0};
    EXPECT_FALSE(fuzzy::rule_strengths(reading.controller, inputs, strengths, scratch)) << a;
  }
  const std::vector<double> ends{4.0, 0.0};
  EXPECT_TRUE(fuzzy::rule_strengths(reading.controller, ends, strengths, scratch));
}

struct MethodCase {
  const char *terms;
  const char *block; // the rules, at a = 4 (up 1, down 0) and b = 2 (0.5 each)
  Defuzzifier method;
  double expected;
};

TEST(ControllerEvaluation, EachMethodToItsFraction) {
  const std::string full = "RULE 1 : IF a IS up THEN z IS t;";
  const std::string half = "RULE 1 : IF b IS up THEN z IS t;";
  const std::string both =
      "ACT : PROD; RULE 1 : IF a IS up THEN z IS p; RULE 2 : IF a IS up THEN z IS q;";
  const std::vector<MethodCase> cases{
      // A trapezoid, whole: its middle, its plateau's ends.
      {"TERM t := TRAPE 0 1 3 4;", full.c_str(), Defuzzifier::cog, 2.0},
      {"TERM t := TRAPE 0 1 3 4;", full.c_str(), Defuzzifier::coa, 2.0},
      {"TERM t := TRAPE 0 1 3 4;", full.c_str(), Defuzzifier::lm, 1.0},
      {"TERM t := TRAPE 0 1 3 4;", full.c_str(), Defuzzifier::rm, 3.0},
      {"TERM t := TRAPE 0 1 3 4;", full.c_str(), Defuzzifier::mm, 2.0},
      // Cut at 0.5 (ACT : MIN): the plateau widens to 0.5 .. 3.5.
      {"TERM t := TRAPE 0 1 3 4;", half.c_str(), Defuzzifier::lm, 0.5},
      {"TERM t := TRAPE 0 1 3 4;", half.c_str(), Defuzzifier::rm, 3.5},
      // A triangle (0, 0) (1, 1) (4, 0): centroid 5/3, the bisector 4 - sqrt(6).
      {"TERM t := TRIAN 0 1 4;", full.c_str(), Defuzzifier::cog, 5.0 / 3.0},
      {"TERM t := TRIAN 0 1 4;", full.c_str(), Defuzzifier::coa, 4.0 - std::sqrt(6.0)},
      {"TERM t := TRIAN 0 1 4;", full.c_str(), Defuzzifier::mm, 1.0},
      // Vertical edges: a rectangle from 1 to 3.
      {"TERM t := Rectangle 1 3;", full.c_str(), Defuzzifier::cog, 2.0},
      {"TERM t := Rectangle 1 3;", full.c_str(), Defuzzifier::coa, 2.0},
      {"TERM t := Rectangle 1 3;", full.c_str(), Defuzzifier::lm, 1.0},
      {"TERM t := Rectangle 1 3;", full.c_str(), Defuzzifier::rm, 3.0},
      // A step up at 1 to 1/2 and at 3 to 1: area 1 + 1, moment 2 + 3.5.
      {"TERM t := (1, 0) (1, 0.5) (3, 0.5) (3, 1) (4, 1);", full.c_str(), Defuzzifier::cog,
       5.5 / 2.0},
      {"TERM t := (1, 0) (1, 0.5) (3, 0.5) (3, 1) (4, 1);", full.c_str(), Defuzzifier::coa, 3.0},
      {"TERM t := (1, 0) (1, 0.5) (3, 0.5) (3, 1) (4, 1);", full.c_str(), Defuzzifier::lm, 3.0},
      // Two peaks of one height: the maxima's plateau is the span between them.
      {"TERM p := TRIAN 0 1 2; TERM q := TRIAN 2 3 4;", both.c_str(), Defuzzifier::lm, 1.0},
      {"TERM p := TRIAN 0 1 2; TERM q := TRIAN 2 3 4;", both.c_str(), Defuzzifier::rm, 3.0},
      {"TERM p := TRIAN 0 1 2; TERM q := TRIAN 2 3 4;", both.c_str(), Defuzzifier::mm, 2.0},
      {"TERM p := TRIAN 0 1 2; TERM q := TRIAN 2 3 4;", both.c_str(), Defuzzifier::cog, 2.0},
  };
  for (const MethodCase &c : cases) {
    Evaluated e = evaluate(controller_text(c.block, c.terms), {4.0, 2.0});
    const std::optional<double> got =
        fuzzy::crisp_output(e.controller, 0, e.strengths, c.method, e.scratch);
    ASSERT_TRUE(got.has_value()) << c.terms;
    EXPECT_NEAR(*got, c.expected, 4e-16 * 4) << c.terms << " " << static_cast<int>(c.method);
  }
}

TEST(ControllerEvaluation, TheAccumulationsSumAndNormalise) {
  // Two triangles at full strength, overlapping from 1 to 4: between 2 and 3
  // their sum is 1.5 throughout.
  const std::string terms = "TERM p := TRIAN 0 2 4; TERM q := TRIAN 1 3 5;";
  const std::string rules = "RULE 1 : IF a IS up THEN z IS p; RULE 2 : IF a IS up THEN z IS q;";
  struct Case {
    const char *accu;
    double x;
    double mui;
  };
  for (const Case &c : std::vector<Case>{{"MAX", 2.5, 0.75},
                                         {"MAX", 0.5, 0.25},
                                         {"BSUM", 2.5, 1.0},
                                         {"BSUM", 1.5, 1.0},
                                         {"BSUM", 0.5, 0.25},
                                         {"NSUM", 2.5, 1.0},
                                         {"NSUM", 0.5, 0.25 / 1.5}}) {
    Evaluated e = evaluate(controller_text("ACCU : " + std::string(c.accu) + "; " + rules, terms),
                           {4.0, 2.0});
    EXPECT_DOUBLE_EQ(fuzzy::output_degree(e.controller, 0, e.strengths, c.x, e.scratch), c.mui)
        << c.accu << " at " << c.x;
  }
}

TEST(ControllerEvaluation, ActivationCutsOrScales) {
  const std::string terms = "TERM t := TRIAN 0 2 4;";
  Evaluated cut = evaluate(controller_text("RULE 1 : IF b IS up THEN z IS t;", terms), {0, 2});
  Evaluated scaled =
      evaluate(controller_text("ACT : PROD; RULE 1 : IF b IS up THEN z IS t;", terms), {0, 2});
  EXPECT_EQ(fuzzy::output_degree(cut.controller, 0, cut.strengths, 2.0, cut.scratch), 0.5);
  EXPECT_EQ(fuzzy::output_degree(cut.controller, 0, cut.strengths, 1.5, cut.scratch), 0.5);
  EXPECT_EQ(fuzzy::output_degree(scaled.controller, 0, scaled.strengths, 1.5, scaled.scratch),
            0.375);
}

TEST(ControllerEvaluation, DefaultWhereNoRuleFiresAndNoneForNc) {
  const std::string rules = "RULE 1 : IF a IS up THEN z IS t;";
  for (const auto &[extra, expected] : std::vector<std::pair<std::string, std::optional<double>>>{
           {" DEFAULT := 1.5;", 1.5}, {" DEFAULT := NC;", std::nullopt}, {"", std::nullopt}}) {
    Evaluated e = evaluate(controller_text(rules, "TERM t := TRIAN 0 2 4;", extra), {0.0, 0.0});
    EXPECT_EQ(fuzzy::crisp_output(e.controller, 0, e.strengths, std::nullopt, e.scratch), expected)
        << extra;
    EXPECT_EQ(fuzzy::output_degree(e.controller, 0, e.strengths, 2.0, e.scratch), 0.0);
  }
}

TEST(ControllerEvaluation, SingletonsWeighTheirPositions) {
  const std::string terms = "TERM lo := 0; TERM mid := 1; TERM hi := 4; METHOD : COGS;";
  // b = 1 gives up 0.25, down 0.75; the weighted mean is (0.75 * 1 + 0.25 * 4) / 1.
  Evaluated e = evaluate(controller_text("RULE 1 : IF b IS down THEN z IS mid;"
                                         "RULE 2 : IF b IS up THEN z IS hi;",
                                         terms),
                         {0.0, 1.0});
  EXPECT_EQ(fuzzy::crisp_output(e.controller, 0, e.strengths, std::nullopt, e.scratch), 1.75);
  EXPECT_EQ(fuzzy::output_degree(e.controller, 0, e.strengths, 4.0, e.scratch), 0.25);
  EXPECT_EQ(fuzzy::output_degree(e.controller, 0, e.strengths, 3.0, e.scratch), 0.0);
}

// Two rules on one singleton: the larger weight under MAX, the sum held at 1
// under BSUM, the whole sum under NSUM (whose divisor the mean cancels).
TEST(ControllerEvaluation, SingletonsAccumulateTheirRules) {
  const std::string terms = "TERM lo := 0; TERM hi := 4; METHOD : COGS;";
  // a = 2: up 0.5; b = 1: down 0.75, up 0.25.
  const std::string rules = "RULE 1 : IF b IS down THEN z IS hi; RULE 2 : IF a IS up THEN z IS hi;"
                            "RULE 3 : IF b IS up THEN z IS lo;";
  struct Case {
    const char *accu;
    double value;
  };
  for (const Case &c : {Case{"MAX", 0.75 * 4 / (0.75 + 0.25)}, Case{"BSUM", 1.0 * 4 / (1 + 0.25)},
                        Case{"NSUM", 1.25 * 4 / (1.25 + 0.25)}}) {
    Evaluated e =
        evaluate(controller_text("ACCU : " + std::string(c.accu) + "; " + rules, terms), {2, 1});
    const std::optional<double> value =
        fuzzy::crisp_output(e.controller, 0, e.strengths, std::nullopt, e.scratch);
    ASSERT_TRUE(value.has_value()) << c.accu;
    EXPECT_DOUBLE_EQ(*value, c.value) << c.accu;
  }
}

// Rule files whose every output is COGS and every rule a lone term or the
// MIN of two take a query's shorter way, computing each strength where it is
// used; any other file takes the usual one. The two ways give the same bits.
TEST(ControllerEvaluation, SingletonControllersTakeTheShortWayToTheSameBits) {
  const std::string cogs = "TERM lo := -1.5; TERM mid := 1; TERM hi := 4; METHOD : COGS;";
  struct Case {
    std::string block;
    std::string terms;
    bool short_way;
  };
  const std::string rules = "RULE 1 : IF a IS up AND b IS down THEN z IS hi;"
                            "RULE 2 : IF b IS up THEN z IS mid WITH 0.4;"
                            "RULE 3 : IF a IS down AND a IS down THEN z IS lo;"
                            "RULE 4 : IF b IS down THEN z IS hi WITH 0.7;"
                            "RULE 5 : IF a IS up AND b IS up THEN z IS lo;";
  const std::vector<Case> cases{
      {rules, cogs, true},
      {"ACCU : BSUM; " + rules, cogs, true},
      {"ACCU : NSUM; " + rules, cogs + " DEFAULT := 2.5;", true},
      {"ACT : PROD; " + rules, cogs, true},
      {"ACT : PROD; ACCU : BSUM; " + rules, cogs, true},
      // A strength of 0 where a is 4 and b is 0: no rule fires at that corner.
      {"RULE 1 : IF a IS down AND b IS up THEN z IS hi;", cogs + " DEFAULT := 3;", true},
      {"RULE 1 : IF a IS down AND b IS up THEN z IS hi;", cogs, true},
      {rules + "RULE 6 : IF a IS up OR b IS up THEN z IS mid;", cogs, false},
      {rules + "RULE 6 : IF NOT a IS up THEN z IS mid;", cogs, false},
      {rules + "RULE 6 : IF a IS up AND b IS up AND a IS down THEN z IS mid;", cogs, false},
      {"AND : PROD; " + rules, cogs, false},
      {rules, "TERM lo := TRIAN 0 1 2; TERM mid := TRIAN 1 2 3; TERM hi := TRIAN 2 3 4;", false},
  };
  std::mt19937_64 generator(8);
  std::uniform_real_distribution<double> uniform(0.0, 4.0);
  for (const Case &c : cases) {
    const fuzzy::RuleFileReading reading = fuzzy::read_rule_text(controller_text(c.block, c.terms));
    ASSERT_TRUE(reading.errors.empty()) << c.block << ": " << reading.errors[0].message;
    fuzzy::ControllerScratch scratch = fuzzy::make_scratch(reading.controller);
    EXPECT_EQ(scratch.paired, c.short_way) << c.block;
    if (!scratch.paired) {
      continue;
    }
    std::vector<double> strengths(reading.controller.rules.size());
    double value = 0.0;
    for (int i = 0; i < 3000; ++i) {
      // Corners and halves as well as points between.
      std::vector<double> inputs{uniform(generator), uniform(generator)};
      for (double &x : inputs) {
        x = i % 3 == 0 ? std::round(x) : i % 3 == 1 ? std::round(2 * x) / 2 : x;
      }
      ASSERT_TRUE(fuzzy::singleton_values(reading.controller, inputs, {&value, 1}, scratch));
      ASSERT_TRUE(fuzzy::rule_strengths(reading.controller, inputs, strengths, scratch));
      const double expected =
          fuzzy::crisp_output_value(reading.controller, 0, strengths, std::nullopt, scratch);
      ASSERT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(expected))
          << c.block << " at " << inputs[0] << ", " << inputs[1] << ": " << value << ", not "
          << expected;
    }
    // An input outside its range: no values, each NaN.
    EXPECT_FALSE(fuzzy::singleton_values(reading.controller, std::vector<double>{5.0, 1.0},
                                         {&value, 1}, scratch));
    EXPECT_TRUE(std::isnan(value));
  }
}

bool same_bits(double x, double y) {
  return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y);
}

// Where no two activated terms share a piece, B's corners are found term by
// term; walked over every term at every knot, they are the same to the bit.
// Terms apart, meeting at a foot, with a gap or a stretch of 0 between, a
// shoulder at either end, running past the range or wholly beyond it, a cut
// on another term's corner; and terms that overlap or come out of their
// order, which take the usual way.
TEST(ControllerEvaluation, TermsApartGiveTheCornersOfTheWholeWalk) {
  const std::string rules = "RULE 1 : IF a IS up THEN z IS lo;"
                            "RULE 2 : IF b IS up AND a IS down THEN z IS mid;"
                            "RULE 3 : IF b IS down THEN z IS hi;"
                            "RULE 4 : IF a IS up AND b IS up THEN z IS mid WITH 0.5;";
  struct TermSet {
    const char *what;
    std::string terms;
  };
  const std::vector<TermSet> term_sets{
      {"apart, meeting at their feet",
       "TERM lo := TRIAN 0 0.5 1; TERM mid := TRIAN 1 2 3; TERM hi := TRIAN 3 3.5 4;"},
      {"with gaps, and a shoulder at each end",
       "TERM lo := (0, 1) (1, 0); TERM mid := TRIAN 1.5 2 2.5; TERM hi := (3, 0) (3.5, 1);"},
      {"a stretch of 0 within a term, and a term beyond the range",
       "TERM lo := (0, 0) (0.5, 1) (1, 0) (2, 0) (2.5, 0.75) (3, 0); TERM hi := TRIAN 5 6 7;"
       " TERM mid := (3, 0) (4, 1);"},
      {"past the range",
       "TERM lo := TRIAN -1 0.5 2; TERM mid := TRAPE 2 2.5 3 3.5; TERM hi := TRIAN 3.5 4 6;"},
      {"a cut on a corner", "TERM lo := TRIAN 0 0.5 1; TERM mid := (1, 0) (1.5, 0.5) (2, 1) (3, 0);"
                            " TERM hi := (3, 0) (3.25, 0.25) (4, 1);"},
      {"overlapping", "TERM lo := TRIAN 0 1 2; TERM mid := TRIAN 1 2 3; TERM hi := TRIAN 2 3 4;"},
      {"out of their order",
       "TERM hi := TRIAN 2 3 4; TERM mid := TRIAN 1 1.5 2; TERM lo := TRIAN 0 0.5 1;"},
  };

  const std::vector<std::string> blocks{"", "ACT : PROD;", "ACCU : BSUM;", "ACCU : NSUM;",
                                        "ACT : PROD; ACCU : NSUM;"};
  std::mt19937_64 generator(12);
  std::uniform_real_distribution<double> uniform(0.0, 4.0);
  for (const TermSet &set : term_sets) {
    for (const std::string &block : blocks) {
      const std::string text = controller_text(block + rules, set.terms);
      Evaluated e = evaluate(text, {0.0, 0.0});
      fuzzy::ControllerScratch whole = e.scratch;
      whole.walk_by_term = false;
      for (int i = 0; i < 400; ++i) {
        // Corners and halves, where strengths are 0, 1 and 0.5, as well as
        // points between.
        std::vector<double> inputs{uniform(generator), uniform(generator)};
        for (double &x : inputs) {
          x = i % 3 == 0 ? std::round(x) : i % 3 == 1 ? std::round(2 * x) / 2 : x;
        }
        ASSERT_TRUE(fuzzy::rule_strengths(e.controller, inputs, e.strengths, e.scratch));
        fuzzy::output_corners(e.controller, 0, e.strengths, e.scratch);
        fuzzy::output_corners(e.controller, 0, e.strengths, whole);
        const std::vector<fuzzy::SetCorner> &got = e.scratch.corners;
        const std::vector<fuzzy::SetCorner> &expected = whole.corners;
        ASSERT_EQ(got.size(), expected.size())
            << set.what << ", " << block << " at " << inputs[0] << ", " << inputs[1];
        for (std::size_t c = 0; c < got.size(); ++c) {
          ASSERT_TRUE(same_bits(got[c].x, expected[c].x) && same_bits(got[c].mui, expected[c].mui))
              << set.what << ", " << block << " at " << inputs[0] << ", " << inputs[1]
              << ": corner " << c << " (" << got[c].x << ", " << got[c].mui << "), not ("
              << expected[c].x << ", " << expected[c].mui << ")";
        }
        ASSERT_TRUE(same_bits(e.scratch.normalised_by, whole.normalised_by)) << set.what;
      }
    }
  }
}

TEST(ControllerEvaluation, TermDegreesAtCornersEdgesAndBeyond) {
  const fuzzy::Term term{"t", {{1, 0.25}, {2, 1}, {2, 0.5}, {3, 0.5}}, false};
  EXPECT_EQ(fuzzy::term_degree(term, 0.0), 0.25); // its first degree, held
  EXPECT_EQ(fuzzy::term_degree(term, 1.5), 0.625);
  EXPECT_EQ(fuzzy::term_degree(term, 2.0), 1.0); // the larger at a vertical edge
  EXPECT_EQ(fuzzy::term_degree(term, 2.5), 0.5);
  EXPECT_EQ(fuzzy::term_degree(term, 9.0), 0.5); // its last, held
  EXPECT_EQ(fuzzy::term_degree(term, std::nan("")), 0.0);
}

} // namespace
