// Runs every benchmark, then prints each figure as a ratio against its baseline
// from the same run, and checks that no measured pass was optimised away.
#include <benchmark/benchmark.h>

#include "iterations.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <sys/resource.h>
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
    // The line mode against the same lines read, answered by index and
    // written plainly.
    {"10^6 lines --csv / a plain program's", "million_csv_lines_against_a_plain_program", 20, 1.3,
     0},
    // The crisp level in closed form at each line, against a table look-up.
    {"10^6 lines --csv --crisp / 10^6 --csv", "million_crisp_csv_lines_against_csv", 20, 1.3, 0},
    // The built-in rule base as a rule file, evaluated by the general engine.
    {"10^6 --rules braking.fcl --csv --crisp / built-in",
     "million_rule_file_crisp_lines_against_built_in", 20, 1.5, 0},
    // For context: a larger controller, and how a query grows with its
    // rules (7 terms) and with its terms (9 rules), each against 10^5
    // built-in crisp lines.
    {"10^6 lines, 49-rule controller / built-in", "million_lines_of_the_large_controller", 10, 0,
     0},
    {"10^5 lines, 7 terms, 7 rules / built-in", "grown_controller_lines/7/7", 20, 0, 0},
    {"10^5 lines, 7 terms, 14 rules / built-in", "grown_controller_lines/7/14", 20, 0, 0},
    {"10^5 lines, 7 terms, 28 rules / built-in", "grown_controller_lines/7/28", 20, 0, 0},
    {"10^5 lines, 7 terms, 49 rules / built-in", "grown_controller_lines/7/49", 20, 0, 0},
    {"10^5 lines, 3 terms, 9 rules / built-in", "grown_controller_lines/3/9", 20, 0, 0},
    {"10^5 lines, 5 terms, 9 rules / built-in", "grown_controller_lines/5/9", 20, 0, 0},
    {"10^5 lines, 11 terms, 9 rules / built-in", "grown_controller_lines/11/9", 20, 0, 0},
    {"10^5 lines, 21 terms, 9 rules / built-in", "grown_controller_lines/21/9", 20, 0, 0},
    {"a 1 MiB rule file read, one line / built-in", "one_mib_rule_file", 10, 0, 0},
};

// Peak resident memory, in MiB, against a limit.
struct Peak {
  const char *what;
  const char *benchmark;
  int iterations;
  const char *counter;
  double limit;
};

constexpr Peak peaks[] = {
    {"1000 queries piped", "thousand_queries_piped_against_in_process", 2, "peak_rss_MiB", 58},
    {"10^6 lines --csv --exact", "million_csv_lines_against_a_plain_program", 20,
     "exact_peak_rss_MiB", 8},
    {"10^6 lines --csv --crisp", "million_crisp_csv_lines_against_csv", 20, "crisp_peak_rss_MiB",
     8},
    {"10^6 lines --rules braking.fcl --csv --crisp",
     "million_rule_file_crisp_lines_against_built_in", 20, "rules_peak_rss_MiB", 8},
    {"a rule file of 1.16 MiB, read whole", "one_mib_rule_file", 10, "rules_1MiB_peak_rss_MiB", 64},
};

// What the whole machine's processors spent, in seconds: busy with anything
// (steal included: another guest's work), and in all.
struct ProcessorTime {
  double busy = 0;
  double all = 0;
};

ProcessorTime processor_time() {
  std::ifstream stat("/proc/stat");
  std::string cpu;
  stat >> cpu;
  // user nice system idle iowait irq softirq steal
  std::array<double, 8> ticks{};
  for (double &t : ticks) {
    stat >> t;
  }
  const auto per_second = static_cast<double>(sysconf(_SC_CLK_TCK));
  const double idle = ticks[3] + ticks[4];
  double all = 0;
  for (const double t : ticks) {
    all += t;
  }
  return {(all - idle) / per_second, all / per_second};
}

// Processor seconds this process and its children have used.
double own_processor_seconds() {
  double seconds = 0;
  for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage usage{};
    getrusage(who, &usage);
    seconds += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  }
  return seconds;
}

double one_minute_load() {
  std::ifstream loadavg("/proc/loadavg");
  double load = 0;
  loadavg >> load;
  return load;
}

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

struct Verdict {
  bool all_met = true;  // every goal
  bool all_done = true; // no pass faster than its baseline allows
};

using Counters = std::map<std::string, std::map<std::string, double>>;

void print_ratios(const Counters &counters_of, bool brief, Verdict &verdict) {
  std::printf("%-46s %8s %6s %6s\n", "ratio", "measured", "goal", "least");
  for (const Figure &f : figures) {
    const std::string name = bench::run_name(f.benchmark, f.iterations);
    if (!counters_of.contains(name)) {
      continue; // filtered out of this run
    }
    const auto &counters = counters_of.at(name);
    const double ratio = counters.at("ratio");
    const bool met = f.goal == 0 || ratio <= f.goal;
    const bool done = ratio >= f.least;
    verdict.all_met = verdict.all_met && met;
    verdict.all_done = verdict.all_done && done;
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
    if (counters.contains("read_ahead")) {
      // The way the session's trial chose on this processor.
      std::printf("  (%s)", counters.at("read_ahead") != 0 ? "reading ahead" : "no read-ahead");
    }
    std::printf("\n");
  }
}

void print_peaks(const Counters &counters_of, bool brief, Verdict &verdict) {
  for (const Peak &p : peaks) {
    const std::string name = bench::run_name(p.benchmark, p.iterations);
    if (!counters_of.contains(name) || !counters_of.at(name).contains(p.counter)) {
      continue;
    }
    const double mib = counters_of.at(name).at(p.counter);
    const bool within = mib <= p.limit;
    verdict.all_met = verdict.all_met && within;
    std::printf("%-46s %6.1f MiB, at most %.0f MiB%s\n", (std::string("peak: ") + p.what).c_str(),
                mib, p.limit, within || brief ? "" : "  MISSED");
  }
}

// Memory traffic and frequency are shared with whatever else runs: under load
// the ratios change, even their direction (a read-ahead that loses on a quiet
// machine can win on a busy one), so a loaded run decides nothing. What other
// work took of the processors during the run is the sign (another guest's
// steal included); the load average before it only rises with it, and lags a
// minute behind a job that has just ended.
void print_load(double load_before, double other_processors) {
  std::printf("Other work during the run: %.2f processors busy on average (load average %.2f "
              "before it).\n%s",
              other_processors, load_before,
              other_processors > 0.5
                  ? "UNDER LOAD: these figures are not for deciding anything; measure again on "
                    "a quiet machine.\n"
                  : "The machine was quiet.\n");
}

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  const double load_before = one_minute_load();
  const ProcessorTime machine_before = processor_time();
  const double own_before = own_processor_seconds();
  const auto start = std::chrono::steady_clock::now();
  // Colour only for a terminal, so that a saved run reads cleanly.
  RecordingReporter reporter(isatty(STDOUT_FILENO) != 0 ? benchmark::ConsoleReporter::OO_Defaults
                                                        : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The processors' busy time that was not this run's own: other work.
  const double others_busy =
      processor_time().busy - machine_before.busy - (own_processor_seconds() - own_before);

  const bool brief = bench::brief_run();
  std::printf("\n%s, %ld cores online%s\n", processor_name().c_str(), sysconf(_SC_NPROCESSORS_ONLN),
              brief ? " (brief run: goals not checked)" : "");
  // Debian builds Google Benchmark without NDEBUG, and the library says so at
  // the top of every run; that concerns its own timing loop, not the code here.
  std::printf("Code measured: a %s build. A \"Library was built as DEBUG\" warning above is\n"
              "about Debian's build of Google Benchmark itself, not this code; every figure\n"
              "below is a ratio of two timings taken in turn in this run.\n",
              FUZZY_BRAKE_BUILD_TYPE);
  print_load(load_before, seconds > 0 ? std::max(others_busy, 0.0) / seconds : 0);
  Verdict verdict;
  print_ratios(reporter.counters, brief, verdict);
  print_peaks(reporter.counters, brief, verdict);
  // Exit status: 1 when a pass was too fast to be honest, or, in a full run, a
  // goal was missed; a shared machine cannot promise timings, so a brief run
  // fails only on the first.
  return verdict.all_done && (brief || verdict.all_met) ? 0 : 1;
}
