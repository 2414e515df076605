// The example rule files: each method against a fine numeric integration
// written apart from the closed form, at random points; and braking.fcl,
// the built-in rule base as a file, against the built-in itself, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fuzzy/crisp_level.hpp"
#include "fuzzy/rule_evaluation.hpp"
#include "fuzzy/rules/controller_evaluation.hpp"
#include "fuzzy/rules/fcl_reader.hpp"
#include "fuzzy/variables.hpp"

namespace {

using fuzzy::Defuzzifier;

std::string example(const char *name) { return std::string(FUZZY_BRAKE_EXAMPLES) + "/" + name; }

struct Loaded {
  fuzzy::Controller controller;
  fuzzy::ControllerScratch scratch;
  std::vector<double> strengths;
};

Loaded load(const char *name) {
  fuzzy::RuleFileReading reading = fuzzy::read_rule_file(example(name));
  EXPECT_TRUE(reading.errors.empty())
      << name << ": " << (reading.errors.empty() ? "" : reading.errors[0].message);
  Loaded l{std::move(reading.controller), {}, {}};
  l.scratch = fuzzy::make_scratch(l.controller);
  l.strengths.assign(l.controller.rules.size(), 0.0);
  return l;
}

// B sampled at n + 1 points over the domain, B evaluated at each x alone.
struct Samples {
  std::vector<double> x;
  std::vector<double> mui;
};

Samples sample(Loaded &l, std::size_t output, std::size_t n) {
  const fuzzy::Domain d = fuzzy::output_domain(l.controller.outputs[output]);
  Samples s;
  s.x.reserve(n + 1);
  s.mui.reserve(n + 1);
  for (std::size_t i = 0; i <= n; ++i) {
    const double x = d.low + (d.high - d.low) * static_cast<double>(i) / static_cast<double>(n);
    s.x.push_back(x);
    s.mui.push_back(fuzzy::output_degree(l.controller, output, l.strengths, x, l.scratch));
  }
  return s;
}

// The trapezoid rule: exact on each linear piece between samples, off by
// h^2 at each of B's corners.
double area_of(const Samples &s) {
  double sum = 0.0;
  for (std::size_t i = 0; i + 1 < s.x.size(); ++i) {
    sum += (s.x[i + 1] - s.x[i]) * (s.mui[i] + s.mui[i + 1]) / 2.0;
  }
  return sum;
}

double centroid_of(const Samples &s) {
  double moment = 0.0;
  for (std::size_t i = 0; i + 1 < s.x.size(); ++i) {
    moment += (s.x[i + 1] - s.x[i]) * (s.x[i] * s.mui[i] + s.x[i + 1] * s.mui[i + 1]) / 2.0;
  }
  return moment / area_of(s);
}

// The area from the domain's low end to x, B taken as linear between samples.
double area_up_to(const Samples &s, double x) {
  double sum = 0.0;
  for (std::size_t i = 0; i + 1 < s.x.size() && s.x[i] < x; ++i) {
    const double right = std::min(x, s.x[i + 1]);
    const double t = (right - s.x[i]) / (s.x[i + 1] - s.x[i]);
    const double mui_right = s.mui[i] + (s.mui[i + 1] - s.mui[i]) * t;
    sum += (right - s.x[i]) * (s.mui[i] + mui_right) / 2.0;
  }
  return sum;
}

std::optional<double> fallback(const fuzzy::ControllerOutput &out) {
  return out.has_default ? std::optional<double>(out.default_value) : std::nullopt;
}

// COGS against Σ w x / Σ w, each w read off B at its singleton; true when
// some rule fired.
bool check_singletons(Loaded &l, std::size_t o, const char *file) {
  const fuzzy::ControllerOutput &out = l.controller.outputs[o];
  double weighted = 0.0;
  double weights = 0.0;
  double low = out.variable.terms.front().points.front().x;
  double high = low;
  for (const fuzzy::Term &t : out.variable.terms) {
    const double x = t.points.front().x;
    const double w = fuzzy::output_degree(l.controller, o, l.strengths, x, l.scratch);
    weighted += w * x;
    weights += w;
    low = std::min(low, x);
    high = std::max(high, x);
  }
  const std::optional<double> got =
      fuzzy::crisp_output(l.controller, o, l.strengths, Defuzzifier::cogs, l.scratch);
  const std::optional<double> wanted =
      weights > 0.0 ? std::optional<double>(weighted / weights) : fallback(out);
  EXPECT_EQ(got.has_value(), wanted.has_value()) << file;
  if (got && wanted) {
    EXPECT_NEAR(*got, *wanted, 1e-12 * (high - low)) << file;
  }
  return weights > 0.0;
}

// lm (rm): B is largest at the answer, no sample is larger, and none clearly
// left (right) of it reaches that height; mm: the mean of the two.
void check_maximum(Loaded &l, std::size_t o, const Samples &s, Defuzzifier method, double got,
                   const char *file) {
  const fuzzy::Domain d = fuzzy::output_domain(l.controller.outputs[o]);
  const double width = d.high - d.low;
  const double height = *std::max_element(s.mui.begin(), s.mui.end());
  const double at = fuzzy::output_degree(l.controller, o, l.strengths, got, l.scratch);
  EXPECT_GE(at, height - 1e-12) << file;
  if (method == Defuzzifier::mm) {
    const auto lm = fuzzy::crisp_output(l.controller, o, l.strengths, Defuzzifier::lm, l.scratch);
    const auto rm = fuzzy::crisp_output(l.controller, o, l.strengths, Defuzzifier::rm, l.scratch);
    EXPECT_EQ(got, (*lm + *rm) / 2.0) << file;
    return;
  }
  for (std::size_t i = 0; i < s.x.size(); ++i) {
    const bool beyond =
        method == Defuzzifier::lm ? s.x[i] < got - 1e-9 * width : s.x[i] > got + 1e-9 * width;
    if (beyond) {
      ASSERT_LT(s.mui[i], at) << file << " at " << s.x[i];
    }
  }
}

// Each method of the five on an output's set; true when it has an area.
bool check_area_methods(Loaded &l, std::size_t o, const char *file) {
  const fuzzy::ControllerOutput &out = l.controller.outputs[o];
  const Samples s = sample(l, o, 20000);
  const double area = area_of(s);
  const fuzzy::Domain d = fuzzy::output_domain(out);
  for (const Defuzzifier method :
       {Defuzzifier::cog, Defuzzifier::coa, Defuzzifier::lm, Defuzzifier::rm, Defuzzifier::mm}) {
    const std::optional<double> got =
        fuzzy::crisp_output(l.controller, o, l.strengths, method, l.scratch);
    if (!(area > 0.0)) {
      EXPECT_EQ(got, fallback(out)) << file << " at no area";
      continue;
    }
    EXPECT_TRUE(got.has_value()) << file;
    if (!got) {
      continue;
    }
    if (method == Defuzzifier::cog) {
      EXPECT_NEAR(*got, centroid_of(s), 1e-6 * (d.high - d.low)) << file;
    } else if (method == Defuzzifier::coa) {
      // Its position is ill-conditioned where B is nearly 0 about it:
      // the area on its left is what must be half.
      EXPECT_NEAR(area_up_to(s, *got), area / 2.0, 1e-6 * area) << file;
    } else {
      check_maximum(l, o, s, method, *got, file);
    }
  }
  return area > 0.0;
}

// At random points within the inputs' ranges, each method agrees with the
// integration, and lm, rm and mm with what the samples show of B's maximum.
TEST(ExampleRuleFiles, EachMethodAgreesWithANumericIntegration) {
  std::mt19937_64 random(31);
  // For each file; under an emulator, many times slower, a tenth.
  const int points = std::getenv("FUZZY_BRAKE_EMULATED") != nullptr ? 100 : 1000;
  for (const char *file : {"braking.fcl", "tipper.fcl", "climate.fcl", "dosing.fcl"}) {
    Loaded l = load(file);
    int compared = 0;
    for (int p = 0; p < points; ++p) {
      std::vector<double> inputs;
      for (const fuzzy::ControllerVariable &v : l.controller.inputs) {
        inputs.push_back(std::uniform_real_distribution<double>(v.low, v.high)(random));
      }
      ASSERT_TRUE(fuzzy::rule_strengths(l.controller, inputs, l.strengths, l.scratch));
      for (std::size_t o = 0; o < l.controller.outputs.size(); ++o) {
        const bool singletons = l.controller.outputs[o].method == Defuzzifier::cogs;
        compared +=
            (singletons ? check_singletons(l, o, file) : check_area_methods(l, o, file)) ? 1 : 0;
      }
    }
    EXPECT_GT(compared, points / 8) << file << ": few rules fired";
  }
}

std::optional<double> file_crisp(Loaded &l, double speed, double distance, Defuzzifier method) {
  const std::vector<double> inputs{speed, distance};
  if (!fuzzy::rule_strengths(l.controller, inputs, l.strengths, l.scratch)) {
    return std::nullopt;
  }
  return fuzzy::crisp_output(l.controller, 0, l.strengths, method, l.scratch);
}

std::optional<double> file_degree(Loaded &l, double speed, double distance, double brake) {
  const std::vector<double> inputs{speed, distance};
  if (!fuzzy::rule_strengths(l.controller, inputs, l.strengths, l.scratch) ||
      !fuzzy::within_variable(l.controller.outputs[0].variable, brake)) {
    return std::nullopt;
  }
  return fuzzy::output_degree(l.controller, 0, l.strengths, brake, l.scratch);
}

constexpr std::array<std::pair<Defuzzifier, fuzzy::CrispMethod>, 5> same_methods{{
    {Defuzzifier::cog, fuzzy::CrispMethod::centroid},
    {Defuzzifier::coa, fuzzy::CrispMethod::bisector},
    {Defuzzifier::mm, fuzzy::CrispMethod::mom},
    {Defuzzifier::lm, fuzzy::CrispMethod::som},
    {Defuzzifier::rm, fuzzy::CrispMethod::lom},
}};

void expect_same_at(Loaded &l, double speed, double distance, double brake) {
  const std::optional<double> degree = file_degree(l, speed, distance, brake);
  const std::optional<fuzzy::RuleBaseDegrees> built_in =
      fuzzy::within_ranges(speed, distance, brake)
          ? std::optional<fuzzy::RuleBaseDegrees>(fuzzy::evaluate_rule_base(speed, distance, brake))
          : std::nullopt;
  ASSERT_EQ(degree.has_value(), built_in.has_value());
  if (degree) {
    ASSERT_EQ(*degree, built_in->total_mui) << speed << ' ' << distance << ' ' << brake;
  }
}

// braking.fcl read as any other file: its strengths and degrees from its own
// terms, not from the built-in's, which a rule base known as the built-in
// takes.
Loaded load_as_any_file() {
  Loaded l = load("braking.fcl");
  EXPECT_TRUE(l.controller.builtin);
  l.controller.builtin = false;
  return l;
}

TEST(ExampleRuleFiles, BrakingIsTheBuiltInAtEveryGridPoint) {
  Loaded l = load("braking.fcl");
  Loaded any = load_as_any_file();
  for (int s = 0; s <= 40; ++s) {
    for (int d = 0; d <= 1000; ++d) {
      for (int b = 0; b <= 10; ++b) {
        expect_same_at(any, s, d, b);
      }
      for (const auto &[file_method, method] : same_methods) {
        ASSERT_EQ(file_crisp(l, s, d, file_method), fuzzy::brake_level(s, d, method))
            << s << ' ' << d << ' ' << static_cast<int>(method);
      }
    }
  }
}

TEST(ExampleRuleFiles, BrakingIsTheBuiltInAtRealPoints) {
  Loaded l = load("braking.fcl");
  Loaded any = load_as_any_file();
  std::mt19937_64 random(2026);
  std::uniform_real_distribution<double> speed(-1, 41);
  std::uniform_real_distribution<double> distance(-10, 1010);
  std::uniform_real_distribution<double> brake(-0.5, 10.5);
  for (int i = 0; i < 100000; ++i) {
    const double s = speed(random);
    const double d = distance(random);
    expect_same_at(any, s, d, brake(random));
    for (const auto &[file_method, method] : same_methods) {
      ASSERT_EQ(file_crisp(l, s, d, file_method), fuzzy::brake_level(s, d, method))
          << s << ' ' << d << ' ' << static_cast<int>(method);
    }
  }
}

std::string read_text(const std::string &path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string replaced(std::string text, const std::string &from, const std::string &to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A rule base is the built-in's by what it computes, whatever it is called.
TEST(ExampleRuleFiles, TheBuiltInIsKnownByItsFunction) {
  const std::string braking = read_text(example("braking.fcl"));
  const struct {
    const char *change;
    std::string text;
    bool builtin;
  } cases[] = {
      {"none", braking, true},
      {"other names",
       replaced(replaced(replaced(braking, "speed", "velocity"), "brake", "b"), "distance_",
                "gap_"),
       true},
      {"another method", replaced(braking, "METHOD : COG", "METHOD : COA"), true},
      {"a default", replaced(braking, "DEFAULT := NC", "DEFAULT := 0"), true},
      {"a peak moved", replaced(braking, "(5, 1) (7, 0)", "(5.5, 1) (7, 0)"), false},
      {"MIN activation", replaced(braking, "ACT : PROD", "ACT : MIN"), false},
      {"a weight", replaced(braking, "brake IS brake_5;", "brake IS brake_5 WITH 0.5;"), false},
      {"a range", replaced(braking, "RANGE := (0 .. 40)", "RANGE := (0 .. 50)"), false},
      {"the rules the other way",
       replaced(replaced(replaced(braking, "THEN brake IS brake_4", "@@"), "THEN brake IS brake_5",
                         "THEN brake IS brake_4"),
                "@@", "THEN brake IS brake_5"),
       false},
  };
  for (const auto &c : cases) {
    const fuzzy::RuleFileReading reading = fuzzy::read_rule_text(c.text);
    ASSERT_TRUE(reading.errors.empty()) << c.change << ": " << reading.errors[0].message;
    EXPECT_EQ(reading.controller.builtin, c.builtin) << c.change;
  }
}

} // namespace
