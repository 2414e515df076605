// Runs every benchmark, then prints each figure as a ratio against its baseline
// from the same run, and checks that no measured pass was optimised away.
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
  int iterations;
  double goal;
  // Below this the measured pass did less memory work than its baseline,
  // which it cannot honestly do: it was dropped or hoisted. Set well under
  // the honest bound of 1, since a fresh huge page can take twice as long
  // to hand out now and then.
  double least;
};

constexpr Figure figures[] = {
    // The same two passes written plainly: what the specified algorithm allows.
    {"one query / its two passes as plain loops", "one_query_against_plain_loops", 200, 1.05, 0.8},
    // Four passes over the same huge-page memory, with trivial arithmetic.
    {"build_rule_tables / its four passes, trivial", "build_rule_tables_against_plain_passes", 100,
     1.15, 0.5},
    // For context, with no goal: the cost of the memory alone.
    // Reads both tables and the first again, against reading both once.
    {"floor: (both tables + first table) / both", "floor_of_a_query", 40, 0, 0.8},
    // Reads both tables and the first again, and writes the totals.
    {"one query / fastest read of both rule tables", "one_query_against_reading_both_tables", 200,
     0, 0.8},
    // Writes the same memory, and computes what it writes.
    {"build_rule_tables / allocate and write 54 MB",
     "build_rule_tables_against_allocating_and_writing", 100, 0, 0.5},
    // A whole process, which no optimiser of this one can drop.
    {"start-up / write 54 MB in 4 KiB pages",
     "program_start_up_against_writing_54_mb_in_small_pages", 100, 0, 0},
    // Whole processes too.
    {"200 queries piped / a plain program's", "two_hundred_queries_piped_against_a_plain_program",
     20, 1.05, 0},
    {"1000 queries piped / 1000 in process", "thousand_queries_piped_against_in_process", 2, 1.05,
     0},
    {"--table / the program's start-up", "table_against_start_up", 50, 6.0, 0},
};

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
  bool all_done = true;
  std::printf("\n%s, %ld cores online%s\n", processor_name().c_str(), sysconf(_SC_NPROCESSORS_ONLN),
              brief ? " (brief run: goals not checked)" : "");
  // Debian builds Google Benchmark without NDEBUG, and the library says so at
  // the top of every run; that concerns its own timing loop, not the code here.
  std::printf("Code measured: a %s build. A \"Library was built as DEBUG\" warning above is\n"
              "about Debian's build of Google Benchmark itself, not this code; every figure\n"
              "below is a ratio of two timings taken in turn in this run.\n",
              FUZZY_BRAKE_BUILD_TYPE);
  std::printf("%-46s %8s %6s %6s\n", "ratio", "measured", "goal", "least");
  for (const Figure &f : figures) {
    const std::string name = bench::run_name(f.benchmark, f.iterations);
    if (!reporter.counters.contains(name)) {
      continue; // filtered out of this run
    }
    const auto &counters = reporter.counters.at(name);
    const double ratio = counters.at("ratio");
    const bool met = f.goal == 0 || ratio <= f.goal;
    const bool done = ratio >= f.least;
    all_met = all_met && met;
    all_done = all_done && done;
    // Three decimals, so that a ratio just over its goal never reads as on it.
    std::printf("%-46s %8.3f ", f.what, ratio);
    if (f.goal == 0) { // for reading the others by
      std::printf("%6s", "-");
    } else {
      std::printf("%6.2f", f.goal);
    }
    std::printf(" %6.2f%s%s", f.least, met || brief ? "" : "  MISSED",
                done ? "" : "  TOO FAST: optimised away?");
    if (counters.contains("huge_pages_MiB")) {
      std::printf("  (tables in huge pages: %.0f MiB)", counters.at("huge_pages_MiB"));
    }
    std::printf("\n");
  }
  // Exit status: 1 when a pass was too fast to be honest, or, in a full run, a
  // goal was missed; a shared machine cannot promise timings, so a brief run
  // fails only on the first.
  return all_done && (brief || all_met) ? 0 : 1;
}
