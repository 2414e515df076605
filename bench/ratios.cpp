// Runs every benchmark, then prints each figure as a ratio against its baseline
// from the same run, and checks that no timing loop was optimised away.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Keeps every run's time per iteration (in milliseconds) by name, as it prints it.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
  using ConsoleReporter::ConsoleReporter;
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs) {
      milliseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> milliseconds;
};

struct Ratio {
  const char *what;
  const char *measured;
  const char *baseline;
  double goal;
};

constexpr Ratio ratios[] = {
    {"one query / read of both rule tables", "one_query/iterations:200",
     "read_both_rule_tables/iterations:200", 1.6},
    {"build_rule_tables / allocate and write 54 MB", "build_rule_tables/iterations:100",
     "allocate_and_write_tables/iterations:100", 1.3},
    {"1000 queries piped / 1000 in process", "thousand_queries_piped/iterations:2",
     "thousand_queries_in_process/iterations:2", 1.1},
};

// A hoisted or dropped pass gets cheaper per iteration as iterations grow.
constexpr const char *steadiness[][2] = {
    {"read_both_rule_tables/iterations:20", "read_both_rule_tables/iterations:200"},
    {"one_query/iterations:20", "one_query/iterations:200"},
    {"allocate_and_write_tables/iterations:10", "allocate_and_write_tables/iterations:100"},
    {"build_rule_tables/iterations:10", "build_rule_tables/iterations:100"},
};

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  // Colour only for a terminal, so that a saved run reads cleanly.
  RecordingReporter reporter(isatty(STDOUT_FILENO) != 0 ? benchmark::ConsoleReporter::OO_Defaults
                                                        : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const auto &ms = reporter.milliseconds;
  bool all_met = true;
  std::printf("\n%-48s %8s %6s\n", "ratio", "measured", "goal");
  for (const Ratio &r : ratios) {
    if (!ms.contains(r.measured) || !ms.contains(r.baseline)) {
      continue; // filtered out of this run
    }
    const double ratio = ms.at(r.measured) / ms.at(r.baseline);
    all_met = all_met && ratio <= r.goal;
    std::printf("%-48s %8.2f %6.2f%s\n", r.what, ratio, r.goal, ratio <= r.goal ? "" : "  MISSED");
  }
  std::printf("\n%-48s %8s\n", "time per iteration, many / few iterations", "ratio");
  for (const auto &pair : steadiness) {
    if (!ms.contains(pair[0]) || !ms.contains(pair[1])) {
      continue;
    }
    const double ratio = ms.at(pair[1]) / ms.at(pair[0]);
    const bool steady = ratio > 0.8;
    all_met = all_met && steady;
    std::printf("%-48s %8.2f%s\n", pair[0], ratio, steady ? "" : "  FALLS: optimised away?");
  }
  return all_met ? 0 : 1;
}
