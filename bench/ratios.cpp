// Runs every benchmark, then prints each figure as a ratio against its baseline
// from the same run, and checks that no timing loop was optimised away.
#include <benchmark/benchmark.h>

#include "iterations.hpp"

#include <cstdio>
#include <fstream>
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
  const char *benchmark;
  int few;  // iterations of the run at few iterations, 0 for none
  int many; // iterations of the run whose ratio is the figure
  double goal;
};

constexpr Figure figures[] = {
    {"floor: (both tables + first table) / both", "floor_of_a_query", 0, 40, 0},
    {"one query / fastest read of both rule tables", "one_query_against_reading_both_tables", 25,
     200, 1.6},
    {"build_rule_tables / allocate and write 54 MB",
     "build_rule_tables_against_allocating_and_writing", 10, 100, 1.3},
    {"start-up / write 54 MB in 4 KiB pages",
     "program_start_up_against_writing_54_mb_in_small_pages", 0, 100, 0.35},
    {"1000 queries piped / 1000 in process", "thousand_queries_piped_against_in_process", 0, 2,
     1.05},
};

// A hoisted or dropped pass gets cheaper per iteration as iterations grow.
bool steady(double few_ms, double many_ms) { return many_ms / few_ms > 0.8; }

std::string processor_name() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    if (line.starts_with("model name")) {
      return line.substr(line.find(':') + 2);
    }
  }
  return "unknown processor";
}

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  // Colour only for a terminal, so that a saved run reads cleanly.
  RecordingReporter reporter(isatty(STDOUT_FILENO) != 0 ? benchmark::ConsoleReporter::OO_Defaults
                                                        : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const bool brief = bench::brief_run();
  bool all_met = true;
  bool all_steady = true;
  std::printf("\n%s, %ld cores online%s\n", processor_name().c_str(), sysconf(_SC_NPROCESSORS_ONLN),
              brief ? " (brief run: goals not checked)" : "");
  std::printf("%-46s %8s %6s   %s\n", "ratio", "measured", "goal",
              "time per iteration, many / few iterations (measured, baseline)");
  for (const Figure &f : figures) {
    const std::string many_name = bench::run_name(f.benchmark, f.many);
    if (!reporter.counters.contains(many_name)) {
      continue; // filtered out of this run
    }
    const auto &many = reporter.counters.at(many_name);
    const double ratio = many.at("ratio");
    if (f.goal == 0) { // for reading the others by
      std::printf("%-46s %8.2f %6s\n", f.what, ratio, "-");
      continue;
    }
    const bool met = ratio <= f.goal;
    std::printf("%-46s %8.2f %6.2f%s", f.what, ratio, f.goal, met || brief ? "  " : " MISSED");
    all_met = all_met && met;
    const std::string few_name = bench::run_name(f.benchmark, f.few);
    if (f.few != 0 && reporter.counters.contains(few_name)) {
      const auto &few = reporter.counters.at(few_name);
      const double measured = many.at("measured_ms") / few.at("measured_ms");
      const double baseline = many.at("baseline_ms") / few.at("baseline_ms");
      const bool ok = steady(few.at("measured_ms"), many.at("measured_ms")) &&
                      steady(few.at("baseline_ms"), many.at("baseline_ms"));
      all_steady = all_steady && ok;
      std::printf(" %.2f, %.2f%s", measured, baseline, ok ? "" : "  FALLS: optimised away?");
    }
    if (many.contains("huge_pages_MiB")) {
      std::printf("  (tables in huge pages: %.0f MiB)", many.at("huge_pages_MiB"));
    }
    std::printf("\n");
  }
  // Shared machines cannot promise timings, so a brief run fails only on a pass
  // that was optimised away.
  return all_steady && (brief || all_met) ? 0 : 1;
}
