// An input's degrees from its table, against each term's own degree: the same
// doubles at every corner, an ulp either side of it, between and beyond.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "fuzzy/rules/controller_evaluation.hpp"
#include "fuzzy/rules/input_degrees.hpp"

namespace {

using fuzzy::ControllerVariable;
using fuzzy::Term;

// Shoulders, a triangle, a plateau, vertical edges (one of three corners), a
// singleton, a lone corner and a term with none, overlapping one another.
ControllerVariable many_shapes() {
  ControllerVariable v{"v", true, -2.0, 12.0, {}};
  v.terms = {
      Term{"left shoulder", {{0, 1}, {3, 0}}, false},
      Term{"triangle", {{1, 0}, {4, 1}, {7, 0}}, false},
      Term{"plateau", {{2, 0}, {3, 0.75}, {6, 0.75}, {8.5, 0}}, false},
      Term{"edges", {{3, 0}, {3, 0.3}, {5, 0.9}, {5, 0.2}, {5, 0.6}, {9, 0}}, false},
      Term{"rising edge", {{6, 0}, {6, 1}, {10, 1}}, false},
      Term{"right shoulder", {{7, 0.1}, {11, 1}}, false},
      Term{"singleton", {{4, 1}}, true},
      Term{"lone corner", {{5.5, 0.4}}, false},
      Term{"no corners", {}, false},
  };
  return v;
}

// Every corner, an ulp either side, the midpoints, and far beyond.
std::vector<double> probes(const ControllerVariable &v) {
  // Far enough out that a corner's distance to x passes the largest double.
  std::vector<double> xs{-1.7e308, -9e307, -1e300, -2.0, -0.0, 0.0, 12.0, 1e300, 9e307, 1.7e308};
  double low = -2.0;
  double high = 12.0;
  for (const Term &term : v.terms) {
    for (const fuzzy::TermPoint &p : term.points) {
      xs.insert(xs.end(), {p.x, std::nextafter(p.x, -HUGE_VAL), std::nextafter(p.x, HUGE_VAL),
                           p.x + 0.25, p.x + 0.5, p.x - 0.375});
      low = std::min(low, p.x - 2.0);
      high = std::max(high, p.x + 2.0);
    }
  }
  std::mt19937_64 generator(1);
  std::uniform_real_distribution<double> uniform(low, std::min(high, 100.0));
  for (int i = 0; i < 2000; ++i) {
    xs.push_back(uniform(generator));
  }
  return xs;
}

void expect_term_degrees(const ControllerVariable &v, const fuzzy::InputDegreeTable &table) {
  std::vector<double> degrees(fuzzy::degree_room(v.terms.size()));
  for (const double x : probes(v)) {
    fuzzy::input_degrees(table, v, x, degrees.data());
    for (std::size_t t = 0; t < v.terms.size(); ++t) {
      const double expected = fuzzy::term_degree(v.terms[t], x);
      EXPECT_EQ(std::bit_cast<std::uint64_t>(degrees[t]), std::bit_cast<std::uint64_t>(expected))
          << v.terms[t].name << " at " << x << ": " << degrees[t] << ", not " << expected;
    }
  }
}

TEST(InputDegrees, TheTableGivesEachTermsOwnDegree) {
  const ControllerVariable v = many_shapes();
  const fuzzy::InputDegreeTable table = fuzzy::make_input_table(v);
  ASSERT_TRUE(table.tabled);
  EXPECT_FALSE(table.peaks);
  expect_term_degrees(v, table);
}

ControllerVariable input_of(std::vector<Term> terms) {
  return {"v", false, 0, 0, std::move(terms)};
}

Term term(const char *name, std::vector<fuzzy::TermPoint> points) {
  return {name, std::move(points), false};
}

// Terms that rise from 0 to 1 and fall back are computed from their sides,
// with the same doubles as their own degrees: at the feet, the tops and an
// ulp either side of them, where a side's arithmetic runs past 1 and below 0,
// and where a corner's distance to x overflows.
TEST(InputDegrees, PeaksGiveEachTermsOwnDegree) {
  const double just_above_1 = std::nextafter(1.0, 2.0);
  const std::vector<std::pair<std::string, ControllerVariable>> cases{
      {"shoulders and a triangle",
       input_of({term("acid", {{0, 1}, {5, 1}, {7, 0}}), term("neutral", {{5, 0}, {7, 1}, {9, 0}}),
                 term("alkaline", {{7, 0}, {9, 1}, {14, 1}})})},
      {"feet before and after the sides, a top of three corners, a lone top",
       input_of({term("trapezoid", {{-3, 0}, {-1, 0}, {0, 1}, {1, 1}, {2, 1}, {4, 0}, {5, 0}}),
                 term("lone top", {{6, 1}}), term("rise", {{3, 0}, {4.5, 1}})})},
      {"a side an ulp wide, and one of 1e308",
       input_of({term("steep", {{1, 0}, {just_above_1, 1}, {3, 0}}),
                 term("wide", {{2, 0}, {1e308, 1}})})},
      {"a foot at another's top, a foot an ulp from another's top",
       input_of({term("left", {{0, 0}, {0.1, 1}, {0.3, 0}}),
                 term("right", {{0.1, 0}, {std::nextafter(0.3, 1.0), 1}, {0.7, 0}})})},
  };
  for (const auto &[name, input] : cases) {
    SCOPED_TRACE(name);
    const fuzzy::InputDegreeTable table = fuzzy::make_input_table(input);
    ASSERT_TRUE(table.peaks);
    expect_term_degrees(input, table);
  }
}

// Each of these inputs has one term that is not a peak, or more sides than
// twice a stretch's live pieces: it is tabled by its stretches, and gives
// each term's own degree.
TEST(InputDegrees, AnInputWithATermThatIsNoPeakIsTabledByStretch) {
  const Term triangle = term("triangle", {{2, 0}, {3, 1}, {4, 0}});
  const std::vector<std::pair<std::string, std::vector<Term>>> others{
      {"a degree between 0 and 1", {term("half", {{0, 0}, {1, 0.5}, {2, 0}})}},
      {"a vertical edge", {term("edge", {{1, 0}, {1, 1}, {3, 0}})}},
      {"a foot of -0", {term("negative zero", {{-1, -0.0}, {1, 1}, {3, 0}})}},
      {"two tops", {term("two tops", {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}})}},
      {"no top", {term("no top", {{0, 0}, {1, 0}})}},
      {"no corners", {term("no corners", {})}},
      {"a singleton", {{"singleton", {{1, 1}}, true}}},
      {"a side too wide for a double", {term("too wide", {{-1e308, 0}, {1e308, 1}})}},
      {"five sides, where a stretch has two pieces",
       {term("overlapping", {{3, 0}, {4, 1}, {5, 0}}), term("shoulder", {{4, 0}, {5, 1}})}},
  };
  for (const auto &[name, terms] : others) {
    SCOPED_TRACE(name);
    ControllerVariable input = input_of({triangle});
    input.terms.insert(input.terms.end(), terms.begin(), terms.end());
    const fuzzy::InputDegreeTable table = fuzzy::make_input_table(input);
    ASSERT_TRUE(table.tabled);
    EXPECT_FALSE(table.peaks);
    expect_term_degrees(input, table);
  }
}

// A term of `corners` corners from `from`, `step` apart, its degrees
// zigzagging between 0 and 1.
Term zigzag(const char *name, int corners, double from, double step) {
  Term term{name, {}, false};
  for (int c = 0; c < corners; ++c) {
    term.points.push_back({from + c * step, (c % 3) / 2.0});
  }
  return term;
}

// Up to 16 breaks are counted; more are found by their bucket, where buckets
// of one width hold one break each, and else searched. Each way gives each
// term's own degrees.
TEST(InputDegrees, EachWayOfFindingTheStretchGivesTheTermsDegrees) {
  struct Case {
    std::string name;
    ControllerVariable input;
    bool bucketed;
  };
  Term close = zigzag("close", 20, 0.0, 1.0);
  close.points[10].x = std::nextafter(close.points[9].x, HUGE_VAL);
  Term far_apart = zigzag("far apart", 20, 0.0, 0.125);
  far_apart.points.back().x = 1e6;
  std::vector<Case> cases{
      {"13 breaks", many_shapes(), false},
      {"40 even breaks",
       {"v", true, -5, 50, {zigzag("a", 40, 0.0, 1.0), zigzag("b", 7, 3.5, 2.0)}},
       true},
      {"uneven breaks, a bucket each at last",
       {"v", false, 0, 0, {zigzag("a", 17, 0.0, 1.0), zigzag("b", 3, 0.1, 0.2)}},
       true},
      {"two breaks an ulp apart", {"v", false, 0, 0, {close}}, false},
      {"many breaks close, one far", {"v", false, 0, 0, {far_apart}}, false},
  };
  // Rows of up to four terms are copied whole, longer ones term by term.
  const ControllerVariable shapes = many_shapes();
  for (std::size_t terms = 1; terms <= 5; ++terms) {
    ControllerVariable v{"v", true, -2.0, 12.0, {}};
    // From the fourth on, each with a plateau somewhere, so that a constant
    // left uncopied shows.
    v.terms.assign(shapes.terms.begin() + 1, shapes.terms.begin() + 1 + static_cast<long>(terms));
    cases.push_back({std::to_string(terms) + " terms", v, false});
  }
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A triangle alone is a peak; here it takes its stretches too.
    const fuzzy::InputDegreeTable table = fuzzy::make_input_table(c.input, false);
    ASSERT_TRUE(table.tabled);
    EXPECT_FALSE(table.peaks);
    EXPECT_EQ(!table.buckets.empty(), c.bucketed);
    expect_term_degrees(c.input, table);
  }
}

TEST(InputDegrees, OneTermAloneAndItsStretches) {
  // Two breaks: below, at, between, at and above each find their row.
  const ControllerVariable v{"v", false, 0, 0, {Term{"t", {{1, 0.25}, {3, 0.75}}, false}}};
  const fuzzy::InputDegreeTable table = fuzzy::make_input_table(v);
  ASSERT_TRUE(table.tabled);
  ASSERT_EQ(table.breaks, (std::vector<double>{1, 3}));
  double degree[fuzzy::degree_room(1)] = {-1.0};
  for (const auto &[x, expected] : std::vector<std::pair<double, double>>{
           {0.0, 0.25}, {1.0, 0.25}, {2.0, 0.5}, {3.0, 0.75}, {4.0, 0.75}}) {
    fuzzy::input_degrees(table, v, x, degree);
    EXPECT_EQ(degree[0], expected) << x;
  }
}

TEST(InputDegrees, AnInputTooLargeToTableIsSearchedTermByTerm) {
  // 300 terms of 500 corners each: a table of 300 * 1001 rows would pass the bound.
  ControllerVariable v{"v", false, 0, 0, {}};
  for (int t = 0; t < 300; ++t) {
    Term term{"t", {}, false};
    for (int c = 0; c < 500; ++c) {
      const double x = c + t / 300.0;
      term.points.push_back({x, (c + t) % 3 == 0 ? 1.0 : 0.25 * ((c * 7 + t) % 4)});
    }
    v.terms.push_back(term);
  }
  const fuzzy::InputDegreeTable table = fuzzy::make_input_table(v);
  EXPECT_FALSE(table.tabled);
  std::vector<double> degrees(fuzzy::degree_room(v.terms.size()));
  for (const double x : {-1.0, 0.0, 17.5, 123.456, 499.9, 600.0}) {
    fuzzy::input_degrees(table, v, x, degrees.data());
    for (std::size_t t = 0; t < v.terms.size(); ++t) {
      ASSERT_EQ(degrees[t], fuzzy::term_degree(v.terms[t], x)) << t << " at " << x;
    }
  }
}

} // namespace
