// Rule files, as whole processes: a million lines of --csv --crisp through
// examples/braking.fcl against the same lines through the built-in rule
// base; the same through the 49-rule controller (bench/rule_files/large.fcl);
// how the time of a query grows with the rules and with the terms; and the
// peak memory of reading a rule file of 1 MiB.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>

#include "iterations.hpp"
#include "paired_timing.hpp"
#include "run_program.hpp"

namespace {

std::string temporary_path() {
  std::array<char, 40> path{"/tmp/fuzzy_brake_rules_benchXXXXXX"};
  const int fd = mkstemp(path.data());
  if (fd < 0) {
    std::perror("mkstemp");
    std::exit(1);
  }
  close(fd);
  return path.data();
}

void write_file(const std::string &path, const std::string &text) {
  std::FILE *file = std::fopen(path.c_str(), "w");
  if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size() ||
      std::fclose(file) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
}

std::FILE *open_for_writing(const std::string &path) {
  std::FILE *file = std::fopen(path.c_str(), "w");
  if (file == nullptr) {
    std::perror(path.c_str());
    std::exit(1);
  }
  return file;
}

void close_written(std::FILE *file, const std::string &path) {
  if (std::fclose(file) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
}

// `count` lines of `columns` values spread over 0 to `high`, a tenth of them
// a little outside, with three decimals, as logged rows would be. Written
// line by line: a child spawned while this process held the text whole would
// count that memory as its own peak.
std::string write_lines(int count, int columns, double high) {
  std::string path = temporary_path();
  std::FILE *file = open_for_writing(path);
  std::mt19937 random(37);
  std::uniform_real_distribution<double> value(-0.05 * high, 1.05 * high);
  for (int i = 0; i < count; ++i) {
    for (int c = 0; c < columns; ++c) {
      std::fprintf(file, c + 1 < columns ? "%.3f," : "%.3f\n", value(random));
    }
  }
  close_written(file, path);
  return path;
}

// The built-in speeds and distances: the same lines for both sides.
std::string write_speeds_and_distances(int count) {
  std::string path = temporary_path();
  std::FILE *file = open_for_writing(path);
  std::mt19937 random(21);
  std::uniform_real_distribution<double> speed(-0.5, 41.5);
  std::uniform_real_distribution<double> distance(-5, 1005);
  for (int i = 0; i < count; ++i) {
    std::fprintf(file, "%.3f,%.3f\n", speed(random), distance(random));
  }
  close_written(file, path);
  return path;
}

void million_rule_file_crisp_lines_against_built_in(benchmark::State &state) {
  const std::string lines = write_speeds_and_distances(1000000);
  long peak_kib = 0;
  bench::run_paired(
      state,
      [&] {
        bench::run_program(lines.c_str(), {"--csv", "--crisp"});
      },
      [&] {
        peak_kib = bench::run_program(
            lines.c_str(), {"--rules", FUZZY_BRAKE_EXAMPLES "/braking.fcl", "--csv", "--crisp"});
      });
  state.counters["rules_peak_rss_MiB"] = static_cast<double>(peak_kib) / 1024.0;
  std::remove(lines.c_str());
}

// The 49-rule controller, against the built-in's crisp lines of the same count.
void million_lines_of_the_large_controller(benchmark::State &state) {
  const std::string built_in_lines = write_speeds_and_distances(1000000);
  const std::string lines = write_lines(1000000, 3, 60);
  bench::run_paired(
      state,
      [&] {
        bench::run_program(built_in_lines.c_str(), {"--csv", "--crisp"});
      },
      [&] {
        bench::run_program(lines.c_str(),
                           {"--rules", FUZZY_BRAKE_BENCH_RULES "/large.fcl", "--csv", "--crisp"});
      });
  std::remove(built_in_lines.c_str());
  std::remove(lines.c_str());
}

// A controller of three inputs with `terms` terms each over 0 to 60, one
// output of as many over 0 to 100, and `rules` rules, rule (i, j) reading the
// i-th term of x, the j-th of y and the ((i + j) mod terms)-th of z: as
// bench/rule_files/large.fcl is for 7 terms and 49 rules.
std::string controller(int terms, int rules) {
  std::string text = "FUNCTION_BLOCK grown\nVAR_INPUT x : REAL; y : REAL; z : REAL; END_VAR\n"
                     "VAR_OUTPUT out : REAL; END_VAR\n";
  const auto term_list = [&](const char *name, double high) {
    std::string list;
    const double step = high / (terms - 1);
    for (int k = 0; k < terms; ++k) {
      const double c = k * step;
      list += "TERM " + std::string(name) + std::to_string(k) + " := TRIAN " +
              std::to_string(c - step) + " " + std::to_string(c) + " " + std::to_string(c + step) +
              ";\n";
    }
    return list;
  };
  for (const char *input : {"x", "y", "z"}) {
    text += "FUZZIFY " + std::string(input) + " RANGE := (0 .. 60);\n" + term_list("t", 60) +
            "END_FUZZIFY\n";
  }
  text += "DEFUZZIFY out RANGE := (0 .. 100);\n" + term_list("o", 100) + "END_DEFUZZIFY\n";
  text += "RULEBLOCK grid\n";
  for (int n = 0; n < rules; ++n) {
    const int i = (n / terms) % terms;
    const int j = n % terms;
    text += "RULE " + std::to_string(n + 1) + " : IF x IS t" + std::to_string(i) + " AND y IS t" +
            std::to_string(j) + " AND z IS t" + std::to_string((i + j) % terms) + " THEN out IS o" +
            std::to_string((i + j) / 2 % terms) + ";\n";
  }
  return text + "END_RULEBLOCK\nEND_FUNCTION_BLOCK\n";
}

// 10^5 lines through a grown controller, against 10^5 built-in crisp lines:
// the ratios across the arguments show how a query's time grows.
void grown_controller_lines(benchmark::State &state) {
  const auto terms = static_cast<int>(state.range(0));
  const auto rules = static_cast<int>(state.range(1));
  const std::string file = temporary_path();
  write_file(file, controller(terms, rules));
  const std::string built_in_lines = write_speeds_and_distances(100000);
  const std::string lines = write_lines(100000, 3, 60);
  bench::run_paired(
      state,
      [&] {
        bench::run_program(built_in_lines.c_str(), {"--csv", "--crisp"});
      },
      [&] {
        bench::run_program(lines.c_str(), {"--rules", file.c_str(), "--csv", "--crisp"});
      });
  std::remove(file.c_str());
  std::remove(built_in_lines.c_str());
  std::remove(lines.c_str());
}

// A rule file of 1 MiB and more (150 terms each, 17500 rules), read and
// checked whole and then answering one line: its peak memory, and its time
// against the built-in's answering one line.
void one_mib_rule_file(benchmark::State &state) {
  const std::string file = temporary_path();
  const std::string text = controller(150, 17500);
  write_file(file, text);
  const std::string one_line = write_lines(1, 3, 60);
  const std::string built_in_line = write_speeds_and_distances(1);
  long peak_kib = 0;
  bench::run_paired(
      state,
      [&] {
        bench::run_program(built_in_line.c_str(), {"--csv", "--crisp"});
      },
      [&] {
        peak_kib =
            bench::run_program(one_line.c_str(), {"--rules", file.c_str(), "--csv", "--crisp"});
      });
  state.counters["file_MiB"] = static_cast<double>(text.size()) / (1024.0 * 1024.0);
  state.counters["rules_1MiB_peak_rss_MiB"] = static_cast<double>(peak_kib) / 1024.0;
  std::remove(file.c_str());
  std::remove(one_line.c_str());
  std::remove(built_in_line.c_str());
}

} // namespace

BENCHMARK(million_rule_file_crisp_lines_against_built_in)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::iterations(20));
BENCHMARK(million_lines_of_the_large_controller)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::iterations(10));
BENCHMARK(grown_controller_lines)
    ->Args({7, 7})
    ->Args({7, 14})
    ->Args({7, 28})
    ->Args({7, 49})
    ->Args({3, 9})
    ->Args({5, 9})
    ->Args({11, 9})
    ->Args({21, 9})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::iterations(20));
BENCHMARK(one_mib_rule_file)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(10));
