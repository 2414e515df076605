// This program against a general fuzzy logic library, fuzzylite (Debian's
// libfuzzylite-dev), on the same rule files: every example file and the
// 49-rule controller, each evaluated in a plain loop over the same points,
// a million unless FUZZY_BRAKE_BENCH_BRIEF=1. For each: the time of a query,
// and the largest difference of each engine's crisp values from this
// program's, which tests/python/test_rule_file_accuracy.py puts within a few
// ulps of the exact values (fuzzylite samples its sets; this program does
// not). The library reads its own dialect of FCL: the files are converted
// here, each construct to its equal.
#include <fl/Headers.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "fuzzy_brake/rule_base.hpp"
#include "iterations.hpp"

namespace {

std::string read_text(const std::string &path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  if (!file) {
    std::fprintf(stderr, "peer_bench: cannot read %s\n", path.c_str());
    std::exit(1);
  }
  return text.str();
}

// The library's FCL: no comments; its term classes by name; ACCU in each
// DEFUZZIFY block; NC as nan; OR named beside AND (IEC pairs them); a rule's
// consequents joined by "and"; AND named where the file leaves its default.
std::string fuzzylite_dialect(std::string text) {
  text = std::regex_replace(text, std::regex(R"(\(\*[\s\S]*?\*\))"), "");
  text = std::regex_replace(text, std::regex(R"(//[^\n]*)"), "");
  text = std::regex_replace(text, std::regex(R"(\bTRIAN\b)"), "Triangle");
  text = std::regex_replace(text, std::regex(R"(\bTRAPE\b)"), "Trapezoid");
  text = std::regex_replace(text, std::regex(R"(DEFAULT\s*:=\s*NC)"), "DEFAULT := nan");
  std::smatch accumulation;
  std::string accu = "MAX";
  if (std::regex_search(text, accumulation, std::regex(R"(ACCU\s*:\s*(\w+)\s*;)"))) {
    accu = accumulation[1];
    text = std::regex_replace(text, std::regex(R"(ACCU\s*:\s*\w+\s*;)"), "");
  }
  text = std::regex_replace(text, std::regex(R"(END_DEFUZZIFY)"),
                            "ACCU : " + accu + ";\nEND_DEFUZZIFY");
  if (!std::regex_search(text, std::regex(R"(\bAND\s*:)"))) {
    text = std::regex_replace(text, std::regex(R"((RULEBLOCK\s+\w+))"), "$1\n  AND : MIN;");
  }
  if (!std::regex_search(text, std::regex(R"(\bOR\s*:)"))) {
    const bool product = std::regex_search(text, std::regex(R"(\bAND\s*:\s*PROD)"));
    text = std::regex_replace(text, std::regex(R"((\bAND\s*:\s*\w+\s*;))"),
                              std::string("$1\n  OR : ") + (product ? "ASUM;" : "MAX;"));
  }
  // "THEN a IS x, b IS y" -> "THEN a IS x and b IS y"
  text = std::regex_replace(text, std::regex(R"(,(\s*\w+\s+IS\s+\w+))"), " and$1");
  // "NOT a IS x" -> "a is not x"; a rule's keywords in lower case.
  text = std::regex_replace(text, std::regex(R"(\bNOT\s+(\w+)\s+IS\s+(\w+))"), "$1 is not $2");
  const std::pair<const char *, const char *> keywords[] = {
      {R"(\bIF\b)", "if"},           {R"(\bIS\b)", "is"},         {R"(\bTHEN\b)", "then"},
      {R"(\bAND\b(?!\s*:))", "and"}, {R"(\bOR\b(?!\s*:))", "or"}, {R"(\bWITH\b)", "with"}};
  for (const auto &[keyword, lower] : keywords) {
    text = std::regex_replace(text, std::regex(keyword), lower);
  }
  return text;
}

// The library reads a rule it cannot parse as one that never fires: every
// rule must load, or the comparison is void.
bool rules_loaded(fl::Engine &engine, const std::string &path) {
  for (fl::RuleBlock *block : engine.ruleBlocks()) {
    try {
      block->loadRules(&engine);
    } catch (const fl::Exception &refused) {
      std::fprintf(stderr, "peer_bench: fuzzylite cannot load the rules of %s: %s\n", path.c_str(),
                   refused.what());
      return false;
    }
  }
  return true;
}

struct Points {
  std::size_t inputs;
  std::vector<double> values; // point-major
};

// Uniform over each input's range, the same for both engines.
Points random_points(const fuzzy_brake::RuleBase &rule_base, std::size_t count) {
  const auto inputs = fuzzy_brake::rule_base_inputs(rule_base);
  Points points{inputs.size(), std::vector<double>(count * inputs.size())};
  std::mt19937_64 generator(61131);
  for (std::size_t p = 0; p < count; ++p) {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      std::uniform_real_distribution<double> value(inputs[i].low, inputs[i].high);
      points.values[p * inputs.size() + i] = value(generator);
    }
  }
  return points;
}

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The points from `begin` to `end` of this program's crisp values,
// output-major over all `count` points, and the time.
double ours(const fuzzy_brake::RuleBase &rule_base, fuzzy_brake::RuleBaseWorkspace &workspace,
            const Points &points, std::size_t begin, std::size_t end, std::vector<double> &values) {
  const std::size_t outputs = fuzzy_brake::rule_base_outputs(rule_base).size();
  const std::size_t count = points.values.size() / points.inputs;
  std::vector<double> one(outputs);
  const Clock::time_point start = Clock::now();
  for (std::size_t p = begin; p < end; ++p) {
    fuzzy_brake::rule_base_crisp(rule_base, workspace,
                                 {points.values.data() + p * points.inputs, points.inputs}, one);
    for (std::size_t o = 0; o < outputs; ++o) {
      values[o * count + p] = one[o];
    }
  }
  return seconds_since(start);
}

// The library's integral defuzzifiers at `resolution`.
void set_resolution(fl::Engine &engine, int resolution) {
  for (fl::OutputVariable *output : engine.outputVariables()) {
    if (auto *integral = dynamic_cast<fl::IntegralDefuzzifier *>(output->getDefuzzifier())) {
      integral->setResolution(resolution);
    }
  }
}

// The library's values at the points from `begin` to `end`, as ours().
double theirs(fl::Engine &engine, const Points &points, std::size_t begin, std::size_t end,
              std::vector<double> &values) {
  const std::size_t outputs = engine.numberOfOutputVariables();
  const std::size_t count = points.values.size() / points.inputs;
  const Clock::time_point start = Clock::now();
  for (std::size_t p = begin; p < end; ++p) {
    for (std::size_t i = 0; i < points.inputs; ++i) {
      engine.getInputVariable(i)->setValue(points.values[p * points.inputs + i]);
    }
    engine.process();
    for (std::size_t o = 0; o < outputs; ++o) {
      values[o * count + p] = engine.getOutputVariable(o)->getValue();
    }
  }
  return seconds_since(start);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// Both engines over the points in rounds, each round in chunks that the two
// take in turn, chunk for chunk: a shared machine's speed drifts by half from
// one minute to the next, and a chunk of each lasts well under a second, so a
// pair of chunks sees one speed. The ratio is the median of the pairs'; each
// engine's time of a query is its fastest round's.
struct Paired {
  double our_seconds = std::numeric_limits<double>::infinity();
  double their_seconds = std::numeric_limits<double>::infinity();
  double ratio = 0.0;
};

Paired paired_rounds(const fuzzy_brake::RuleBase &rule_base, fl::Engine &engine,
                     const Points &points, std::vector<double> &exact,
                     std::vector<double> &sampled) {
  const std::size_t count = points.values.size() / points.inputs;
  constexpr std::size_t chunks = 20;
  fuzzy_brake::RuleBaseWorkspacePtr workspace = fuzzy_brake::make_workspace(rule_base);
  // The first pass of each warms the caches, and is not counted.
  ours(rule_base, *workspace, points, 0, count, exact);
  theirs(engine, points, 0, count / chunks, sampled);
  Paired paired;
  std::vector<double> ratios;
  for (int round = 0; round < (bench::brief_run() ? 1 : 3); ++round) {
    double our_round = 0.0;
    double their_round = 0.0;
    for (std::size_t c = 0; c < chunks; ++c) {
      const std::size_t begin = c * count / chunks;
      const std::size_t end = (c + 1) * count / chunks;
      const double our_chunk = ours(rule_base, *workspace, points, begin, end, exact);
      const double their_chunk = theirs(engine, points, begin, end, sampled);
      our_round += our_chunk;
      their_round += their_chunk;
      ratios.push_back(their_chunk / our_chunk);
    }
    paired.our_seconds = std::min(paired.our_seconds, our_round);
    paired.their_seconds = std::min(paired.their_seconds, their_round);
  }
  paired.ratio = median(ratios);
  return paired;
}

// The largest difference where both have a value, and the count of points
// where one has a value and the other none.
struct Difference {
  double largest = 0.0;
  std::size_t disagreeing = 0;
};

Difference difference(const std::vector<double> &a, const std::vector<double> &b) {
  Difference d;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::isnan(a[i]) != std::isnan(b[i])) {
      ++d.disagreeing;
    } else if (!std::isnan(a[i])) {
      d.largest = std::max(d.largest, std::fabs(a[i] - b[i]));
    }
  }
  return d;
}

bool compare_file(const std::string &path, std::size_t count) {
  const std::string text = read_text(path);
  const fuzzy_brake::RuleBaseReading reading = fuzzy_brake::read_rule_base(text);
  if (!reading.rule_base) {
    std::fprintf(stderr, "peer_bench: %s does not read\n", path.c_str());
    return false;
  }
  std::unique_ptr<fl::Engine> engine;
  try {
    engine.reset(fl::FclImporter().fromString(fuzzylite_dialect(text)));
  } catch (const fl::Exception &refused) {
    std::fprintf(stderr, "peer_bench: fuzzylite refuses %s: %s\n", path.c_str(), refused.what());
    return false;
  }
  if (!rules_loaded(*engine, path)) {
    return false;
  }
  const Points points = random_points(*reading.rule_base, count);
  std::vector<double> exact(count * fuzzy_brake::rule_base_outputs(*reading.rule_base).size());
  std::vector<double> sampled(count * engine->numberOfOutputVariables());
  std::vector<double> finer(sampled.size());
  set_resolution(*engine, fl::IntegralDefuzzifier::defaultResolution());
  const Paired at_100 = paired_rounds(*reading.rule_base, *engine, points, exact, sampled);
  const double our_seconds = at_100.our_seconds;
  const double default_seconds = at_100.their_seconds;
  // Ten times as fine, once: its ratio is far from any goal.
  set_resolution(*engine, 10 * fl::IntegralDefuzzifier::defaultResolution());
  const double finer_seconds = theirs(*engine, points, 0, count, finer);
  const Difference at_default = difference(sampled, exact);
  const Difference at_finer = difference(finer, exact);
  const double per = 1e6 / static_cast<double>(count);
  const std::string name = path.substr(path.find_last_of('/') + 1);
  std::printf("%-12s this program %7.3f us          | fuzzylite at %4d: %7.3f us (%6.1fx), "
              "off by %.3g | at %5d: %7.3f us (%6.1fx), off by %.3g",
              name.c_str(), our_seconds * per, fl::IntegralDefuzzifier::defaultResolution(),
              default_seconds * per, at_100.ratio, at_default.largest,
              10 * fl::IntegralDefuzzifier::defaultResolution(), finer_seconds * per,
              finer_seconds / our_seconds, at_finer.largest);
  if (at_default.disagreeing + at_finer.disagreeing > 0) {
    std::printf(" (%zu and %zu points with a value from one only)", at_default.disagreeing,
                at_finer.disagreeing);
  }
  std::printf("\n");
  return true;
}

} // namespace

int main() {
  const std::size_t count = bench::brief_run() ? 20'000 : 1'000'000;
  std::printf("%zu points a file; the time of one query; (the ratio at 100: the median of 20 "
              "chunks a round, each timed on both in turn); 'off by': the largest difference "
              "from this program's value\n",
              count);
  bool all = true;
  for (const char *file : {"braking.fcl", "tipper.fcl", "climate.fcl", "dosing.fcl"}) {
    all = compare_file(std::string(FUZZY_BRAKE_EXAMPLES) + "/" + file, count) && all;
  }
  all = compare_file(std::string(FUZZY_BRAKE_BENCH_RULES) + "/large.fcl", count) && all;
  return all ? 0 : 1;
}
