// Runs every benchmark, then prints each figure as a ratio against its baseline
// from the same run, and checks that no timing loop was optimised away.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Keeps every run's counters by benchmark name, as it prints them.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
  using ConsoleReporter::ConsoleReporter;
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs) {
      std::map<std::string, double> &kept = counters[run.benchmark_name()];
      for (const auto &[name, counter] : run.counters) {
        kept[name] = counter.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, std::map<std::string, double>> counters;
};

struct Figure {
  const char *what;
  const char *few;  // the benchmark at few iterations
  const char *many; // the same at many; its ratio is the figure
  double goal;
};

constexpr Figure figures[] = {
    {"floor: (both tables + first table) / both", nullptr, "floor_of_a_query/iterations:100", 0},
    {"one query / read of both rule tables", "one_query_against_reading_both_tables/iterations:50",
     "one_query_against_reading_both_tables/iterations:400", 1.6},
    {"build_rule_tables / allocate and write 54 MB",
     "build_rule_tables_against_allocating_and_writing/iterations:10",
     "build_rule_tables_against_allocating_and_writing/iterations:100", 1.3},
    {"1000 queries piped / 1000 in process", nullptr,
     "thousand_queries_piped_against_in_process/iterations:2", 1.1},
};

// A hoisted or dropped pass gets cheaper per iteration as iterations grow.
bool steady(double few_ms, double many_ms) { return many_ms / few_ms > 0.8; }

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  // Colour only for a terminal, so that a saved run reads cleanly.
  RecordingReporter reporter(isatty(STDOUT_FILENO) != 0 ? benchmark::ConsoleReporter::OO_Defaults
                                                        : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  bool all_met = true;
  std::printf("\n%-46s %8s %6s   %s\n", "ratio", "measured", "goal",
              "time per iteration, many / few iterations (measured, baseline)");
  for (const Figure &f : figures) {
    if (!reporter.counters.contains(f.many)) {
      continue; // filtered out of this run
    }
    const auto &many = reporter.counters.at(f.many);
    const double ratio = many.at("ratio");
    if (f.goal == 0) { // for reading the others by
      std::printf("%-46s %8.2f %6s\n", f.what, ratio, "-");
      continue;
    }
    const bool met = ratio <= f.goal;
    std::printf("%-46s %8.2f %6.2f%s", f.what, ratio, f.goal, met ? "  " : " MISSED");
    all_met = all_met && met;
    if (f.few != nullptr && reporter.counters.contains(f.few)) {
      const auto &few = reporter.counters.at(f.few);
      const double measured = many.at("measured_ms") / few.at("measured_ms");
      const double baseline = many.at("baseline_ms") / few.at("baseline_ms");
      const bool ok = steady(few.at("measured_ms"), many.at("measured_ms")) &&
                      steady(few.at("baseline_ms"), many.at("baseline_ms"));
      all_met = all_met && ok;
      std::printf(" %.2f, %.2f%s", measured, baseline, ok ? "" : "  FALLS: optimised away?");
    }
    std::printf("\n");
  }
  return all_met ? 0 : 1;
}
