// The rule base as a value, through the public headers alone: read from the
// example files and from text, its errors as values, the built-in one, and
// many threads evaluating one rule base, and taking its steps, at once.
#include "fuzzy_brake/rule_base.hpp"
#include "fuzzy_brake/rule_base_workings.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using fuzzy_brake::RuleMethod;

// Reads rule bases from files and from text and checks what comes back: the variables and methods
// they name, the errors reported, and the values computed. A reading carries a rule base and a
// list of errors, and an evaluation takes the rule base together with a workspace made for it. The
// built-in rule base is compared with the library's plain functions on random points, and the last
// test lets eight threads share one rule base while each keeps a workspace of its own.
std::string example(const char *name) { return std::string(FUZZY_BRAKE_EXAMPLES) + "/" + name; }

fuzzy_brake::RuleBasePtr read(const char *name) {
  fuzzy_brake::RuleBaseReading reading = fuzzy_brake::read_rule_base_file(example(name));
  // EXPECT rather than ASSERT, because an ASSERT can stand only in a function that returns void.
  // After a failed reading the test goes on, so a caller may be handed a null pointer.
  EXPECT_TRUE(reading.errors.empty()) << name;
  return std::move(reading.rule_base);
}

TEST(RuleBase, NamesItsVariablesTermsAndMethods) {
  const fuzzy_brake::RuleBasePtr climate = read("climate.fcl");
  ASSERT_NE(climate, nullptr);
  const auto inputs = fuzzy_brake::rule_base_inputs(*climate);
  const auto outputs = fuzzy_brake::rule_base_outputs(*climate);
  ASSERT_EQ(inputs.size(), 2U);
  EXPECT_EQ(inputs[0].name, "temperature");
  EXPECT_EQ(inputs[0].low, -10.0);
  EXPECT_EQ(inputs[0].high, 40.0);
  EXPECT_EQ(inputs[1].terms, (std::vector<std::string>{"dry", "humid"}));
  ASSERT_EQ(outputs.size(), 2U);
  EXPECT_EQ(outputs[0].variable.name, "fan");
  EXPECT_EQ(outputs[0].method, RuleMethod::centroid);
  EXPECT_TRUE(outputs[0].has_default);
  EXPECT_EQ(outputs[1].method, RuleMethod::bisector);
  EXPECT_FALSE(outputs[1].has_default);
  const fuzzy_brake::RuleBasePtr dosing = read("dosing.fcl");
  EXPECT_EQ(fuzzy_brake::rule_base_outputs(*dosing)[0].method, RuleMethod::cogs);
  EXPECT_EQ(fuzzy_brake::rule_base_outputs(*dosing)[0].variable.low, 0.0); // its terms' span
  EXPECT_EQ(fuzzy_brake::rule_base_outputs(*dosing)[0].variable.high, 100.0);
}

TEST(RuleBase, ErrorsComeBackAsValues) {
  const fuzzy_brake::RuleBaseReading broken = fuzzy_brake::read_rule_base(
      "FUNCTION_BLOCK b\nVAR_INPUT x : REAL; END_VAR\nVAR_OUTPUT y : REAL; END_VAR\n"
      "FUZZIFY x TERM t := (0, 2); END_FUZZIFY\n");
  EXPECT_EQ(broken.rule_base, nullptr);
  ASSERT_EQ(broken.errors.size(), 3U);
  // Lines and columns count from 1: the y of VAR_OUTPUT y stands on the third line, after ten
  // characters and a blank, so in column 12.
  EXPECT_EQ(broken.errors[0].line, 3U);
  EXPECT_EQ(broken.errors[0].column, 12U);
  EXPECT_EQ(broken.errors[0].message, "the variable 'y' is declared but has no DEFUZZIFY block");
  EXPECT_EQ(broken.errors[1].message, "the degree 2 of the term 't' is outside 0 to 1");
  const fuzzy_brake::RuleBaseReading missing = fuzzy_brake::read_rule_base_file("/nonexistent.fcl");
  ASSERT_EQ(missing.errors.size(), 1U);
  EXPECT_EQ(missing.errors[0].line, 0U);
}

// The built-in rule base is one such value, and answers as the built-in does.
TEST(RuleBase, TheBuiltInIsTheBuiltIn) {
  const fuzzy_brake::RuleBase &built_in = fuzzy_brake::builtin_rule_base();
  EXPECT_EQ(&built_in, &fuzzy_brake::builtin_rule_base());
  EXPECT_EQ(fuzzy_brake::rule_base_inputs(built_in)[0].name, "speed");
  const fuzzy_brake::RuleBaseWorkspacePtr workspace = fuzzy_brake::make_workspace(built_in);
  ASSERT_NE(workspace, nullptr);
  std::mt19937_64 random(5);
  // The inputs are drawn a little beyond 0 to 40 and 0 to 1000, so that some points are refused
  // and the two evaluations are compared on refusals too.
  std::uniform_real_distribution<double> speed(-1, 41);
  std::uniform_real_distribution<double> distance(-10, 1010);
  std::uniform_real_distribution<double> brake(0, 10);
  constexpr std::array<std::pair<RuleMethod, fuzzy_brake::Method>, 5> methods{{
      {RuleMethod::centroid, fuzzy_brake::Method::centroid},
      {RuleMethod::bisector, fuzzy_brake::Method::bisector},
      {RuleMethod::mom, fuzzy_brake::Method::mom},
      {RuleMethod::som, fuzzy_brake::Method::som},
      {RuleMethod::lom, fuzzy_brake::Method::lom},
  }};
  for (int i = 0; i < 20000; ++i) {
    const std::array<double, 2> inputs{speed(random), distance(random)};
    const std::array<double, 1> level{brake(random)};
    std::array<double, 1> got{};
    const bool inside = fuzzy_brake::rule_base_degrees(built_in, *workspace, inputs, level, got);
    const std::optional<double> wanted = fuzzy_brake::total_mui(inputs[0], inputs[1], level[0]);
    ASSERT_EQ(inside, wanted.has_value());
    if (wanted) {
      ASSERT_EQ(got[0], *wanted);
    }
    for (const auto &[method, built_in_method] : methods) {
      // The crisp values overwrite got, so the degree has to be compared before this loop.
      fuzzy_brake::rule_base_crisp(built_in, *workspace, inputs, got, method);
      const std::optional<double> crisp =
          fuzzy_brake::brake_level(inputs[0], inputs[1], built_in_method);
      // The rule base writes NaN where there is no value, while brake_level gives nullopt; the two
      // must coincide.
      ASSERT_EQ(std::isnan(got[0]), !crisp.has_value());
      if (crisp) {
        ASSERT_EQ(got[0], *crisp);
      }
    }
  }
}

TEST(RuleBase, RefusesWhatDoesNotFit) {
  const fuzzy_brake::RuleBasePtr dosing = read("dosing.fcl");
  const fuzzy_brake::RuleBaseWorkspacePtr workspace = fuzzy_brake::make_workspace(*dosing);
  std::array<double, 1> value{};
  const std::array<double, 2> inputs{4.0, 2.0};
  // The return value says whether the inputs were taken, not whether there is a result: a call can
  // return true and still write NaN, as the centroid does below.
  EXPECT_TRUE(fuzzy_brake::rule_base_crisp(*dosing, *workspace, inputs, value));
  EXPECT_EQ(value[0], 50.0);
  // A centroid of singletons has no area: no value, where the file's DEFAULT would mislead.
  EXPECT_TRUE(
      fuzzy_brake::rule_base_crisp(*dosing, *workspace, inputs, value, RuleMethod::centroid));
  EXPECT_TRUE(std::isnan(value[0]));
  const std::array<double, 1> one_input{4.0};
  EXPECT_FALSE(fuzzy_brake::rule_base_crisp(*dosing, *workspace, one_input, value));
  EXPECT_TRUE(std::isnan(value[0]));
  const std::array<double, 2> outside{15.0, 2.0};
  EXPECT_FALSE(fuzzy_brake::rule_base_crisp(*dosing, *workspace, outside, value));
  const std::array<double, 2> not_finite{NAN, 2.0};
  EXPECT_FALSE(fuzzy_brake::rule_base_crisp(*dosing, *workspace, not_finite, value));
}

// Results from 8 threads, each with its own workspace, equal those of one.
TEST(RuleBase, EightThreadsAnswerAsOne) {
  if (std::getenv("FUZZY_BRAKE_EMULATED") != nullptr) {
    // Debian's qemu-aarch64 never returns from starting a second thread of
    // this program (seen in CI and alone): the threads are the emulator's
    // there, not this code's, and the native build tests them.
    GTEST_SKIP() << "threads under an emulator";
  }
  const fuzzy_brake::RuleBasePtr climate = read("climate.fcl");
  constexpr std::size_t points = 20000;
  std::vector<std::array<double, 2>> inputs(points);
  std::mt19937_64 random(8);
  for (auto &in : inputs) {
    in = {std::uniform_real_distribution<double>(-10, 40)(random),
          std::uniform_real_distribution<double>(0, 100)(random)};
  }
  // Each point's two values, then the fan's set taken step by step: its area and moment.
  constexpr std::size_t per_point = 4;
  // Each call makes a workspace of its own, since an evaluation works in it and two threads must
  // not share one; the rule base and the inputs are shared and not changed here.
  const auto evaluate = [&](std::vector<double> &out) {
    const fuzzy_brake::RuleBaseWorkspacePtr workspace = fuzzy_brake::make_workspace(*climate);
    out.assign(points * per_point, 0.0);
    std::array<double, 4> strengths{};
    for (std::size_t i = 0; i < points; ++i) {
      // Point i owns the four slots from 4 * i: fan and heater first, then the fan's area and
      // moment. For i = 3 these are slots 12 to 15.
      const std::span<double> at = std::span<double>(out).subspan(i * per_point, per_point);
      fuzzy_brake::rule_base_crisp(*climate, *workspace, inputs[i], at.first(2));
      fuzzy_brake::rule_base_strengths(*climate, *workspace, inputs[i], strengths);
      const fuzzy_brake::RuleBaseSet set =
          fuzzy_brake::output_set(*climate, *workspace, 0, strengths);
      at[2] = set.area;
      at[3] = set.moment;
    }
  };
  std::vector<double> alone;
  evaluate(alone);
  // All eight results exist before the first thread starts. Each thread keeps a reference to its
  // own element, so the vector must not grow while they run.
  std::vector<std::vector<double>> results(8);
  std::vector<std::thread> threads;
  threads.reserve(results.size());
  for (auto &result : results) {
    threads.emplace_back([&] { evaluate(result); });
  }
  // The results may be read only after the joins, and a std::thread destroyed while still joinable
  // ends the program.
  for (std::thread &t : threads) {
    t.join();
  }
  for (const auto &result : results) {
    ASSERT_EQ(result.size(), alone.size());
    for (std::size_t i = 0; i < alone.size(); ++i) {
      // NaN is unequal to itself, so two missing values are matched explicitly; the others must
      // agree exactly.
      ASSERT_TRUE(result[i] == alone[i] || (std::isnan(result[i]) && std::isnan(alone[i])));
    }
  }
}

} // namespace
