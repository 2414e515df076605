// The example rule files: each method against a fine numeric integration
// written apart from the closed form, at random points; and braking.fcl,
// the built-in rule base as a file, against the built-in itself, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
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

struct ExampleFile {
  const char *name;
  std::vector<Defuzzifier> methods;
};

// At random points within the inputs' ranges, each method agrees with the
// integration, and lm, rm and mm with what the samples show of B's maximum.
TEST(ExampleRuleFiles, EachMethodAgreesWithANumericIntegration) {
  const std::vector<Defuzzifier> areas{Defuzzifier::cog, Defuzzifier::coa, Defuzzifier::lm,
                                       Defuzzifier::rm, Defuzzifier::mm};
  const std::vector<ExampleFile> files{{"braking.fcl", areas},
                                       {"tipper.fcl", areas},
                                       {"climate.fcl", areas},
                                       {"dosing.fcl", {Defuzzifier::cogs}}};
  std::mt19937_64 random(31);
  constexpr std::size_t samples = 20000;
  constexpr int points = 1000; // for each file
  for (const ExampleFile &file : files) {
    Loaded l = load(file.name);
    std::size_t compared = 0;
    for (int p = 0; p < points; ++p) {
      std::vector<double> inputs;
      for (const fuzzy::ControllerVariable &v : l.controller.inputs) {
        inputs.push_back(std::uniform_real_distribution<double>(v.low, v.high)(random));
      }
      ASSERT_TRUE(fuzzy::rule_strengths(l.controller, inputs, l.strengths, l.scratch));
      for (std::size_t o = 0; o < l.controller.outputs.size(); ++o) {
        const fuzzy::ControllerOutput &out = l.controller.outputs[o];
        const fuzzy::Domain d = fuzzy::output_domain(out);
        const double width = d.high - d.low;
        const Samples s = sample(l, o, samples);
        const double area = area_of(s);
        const double height = *std::max_element(s.mui.begin(), s.mui.end());
        for (const Defuzzifier method : file.methods) {
          const std::optional<double> got =
              fuzzy::crisp_output(l.controller, o, l.strengths, method, l.scratch);
          if (method == Defuzzifier::cogs) {
            double weighted = 0.0;
            double weights = 0.0;
            for (const fuzzy::Term &t : out.variable.terms) {
              const double w =
                  fuzzy::output_degree(l.controller, o, l.strengths, t.points.front().x, l.scratch);
              weighted += w * t.points.front().x;
              weights += w;
            }
            const std::optional<double> wanted =
                weights > 0.0
                    ? std::optional<double>(weighted / weights)
                    : (out.has_default ? std::optional<double>(out.default_value) : std::nullopt);
            ASSERT_EQ(got.has_value(), wanted.has_value()) << file.name;
            compared += weights > 0.0 ? 1 : 0;
            if (got) {
              EXPECT_NEAR(*got, *wanted, 1e-12 * width) << file.name;
            }
            continue;
          }
          if (!(area > 0.0)) {
            const std::optional<double> fallback =
                out.has_default ? std::optional<double>(out.default_value) : std::nullopt;
            EXPECT_EQ(got, fallback) << file.name << " at no area";
            continue;
          }
          ASSERT_TRUE(got.has_value()) << file.name;
          ++compared;
          switch (method) {
          case Defuzzifier::cog:
            EXPECT_NEAR(*got, centroid_of(s), 1e-6 * width) << file.name;
            break;
          case Defuzzifier::coa:
            // Its position is ill-conditioned where B is nearly 0 about it:
            // the area on its left is what must be half.
            EXPECT_NEAR(area_up_to(s, *got), area / 2.0, 1e-6 * area) << file.name;
            break;
          default: {
            // B is largest at the answer, no sample is larger, and for lm
            // (rm) none clearly left (right) of it reaches that height.
            const double at = fuzzy::output_degree(l.controller, o, l.strengths, *got, l.scratch);
            EXPECT_GE(at, height - 1e-12) << file.name;
            if (method == Defuzzifier::mm) {
              break;
            }
            for (std::size_t i = 0; i < s.x.size(); ++i) {
              const bool beyond = method == Defuzzifier::lm ? s.x[i] < *got - 1e-9 * width
                                                            : s.x[i] > *got + 1e-9 * width;
              if (beyond) {
                ASSERT_LT(s.mui[i], at) << file.name << " at " << s.x[i];
              }
            }
          }
          }
        }
        const auto lm =
            fuzzy::crisp_output(l.controller, o, l.strengths, Defuzzifier::lm, l.scratch);
        const auto rm =
            fuzzy::crisp_output(l.controller, o, l.strengths, Defuzzifier::rm, l.scratch);
        const auto mm =
            fuzzy::crisp_output(l.controller, o, l.strengths, Defuzzifier::mm, l.scratch);
        if (lm && rm && mm && out.method != Defuzzifier::cogs && area > 0.0) {
          EXPECT_EQ(*mm, (*lm + *rm) / 2.0);
        }
      }
    }
    EXPECT_GT(compared, static_cast<std::size_t>(points) / 4) << file.name << ": few rules fired";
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

TEST(ExampleRuleFiles, BrakingIsTheBuiltInAtEveryGridPoint) {
  Loaded l = load("braking.fcl");
  for (int s = 0; s <= 40; ++s) {
    for (int d = 0; d <= 1000; ++d) {
      for (int b = 0; b <= 10; ++b) {
        expect_same_at(l, s, d, b);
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
  std::mt19937_64 random(2026);
  std::uniform_real_distribution<double> speed(-1, 41);
  std::uniform_real_distribution<double> distance(-10, 1010);
  std::uniform_real_distribution<double> brake(-0.5, 10.5);
  for (int i = 0; i < 100000; ++i) {
    const double s = speed(random);
    const double d = distance(random);
    expect_same_at(l, s, d, brake(random));
    for (const auto &[file_method, method] : same_methods) {
      ASSERT_EQ(file_crisp(l, s, d, file_method), fuzzy::brake_level(s, d, method))
          << s << ' ' << d << ' ' << static_cast<int>(method);
    }
  }
}

} // namespace
