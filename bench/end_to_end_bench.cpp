// Whole processes: a batch of 1000 queries piped through the built program
// against the same 1000 answered in process, and its peak resident memory; a
// batch of 200 against the same work done by a plain program; --table against
// the program's own start-up; and a million lines through --csv against a
// plain program that answers them the same way, with the peak resident memory
// of --csv --exact over them; and a million lines of --csv --crisp against the
// same million through --csv, with its peak resident memory.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>

#include "console/modes/query_loop.hpp"
#include "iterations.hpp"
#include "null_stream.hpp"
#include "paired_timing.hpp"
#include "run_program.hpp"
#include "shared_tables.hpp"

namespace {

constexpr int batch_size = 1000;

struct Query {
  double speed;
  double distance;
  double brake;
};

constexpr std::array<Query, 4> batch_queries{
    {{24, 600, 4}, {26, 520, 5}, {41, 700, 4}, {20, 699, 3}}};

// A new file of the benchmark's own in /tmp, open for writing; `name` gets its path.
std::FILE *new_input_file(std::string &name) {
  std::array<char, 32> path{"/tmp/fuzzy_brake_benchXXXXXX"};
  const int fd = mkstemp(path.data());
  if (fd < 0) {
    std::perror("mkstemp");
    std::exit(1);
  }
  name = path.data();
  return fdopen(fd, "w");
}

// A file holding `count` queries, as a script would pipe them in.
std::string write_batch_file(int count) {
  std::string name;
  std::FILE *file = new_input_file(name);
  for (int i = 0; i < count; ++i) {
    const Query &q = batch_queries[static_cast<std::size_t>(i) % batch_queries.size()];
    std::fprintf(file, "%g %g %g\n", q.speed, q.distance, q.brake);
  }
  std::fclose(file);
  return name;
}

// As a session answers them: its first queries try both ways of reading.
void answer_batch_in_process(fuzzy::RuleTables &tables) {
  console::ReadAheadTrial trial;
  for (int i = 0; i < batch_size; ++i) {
    const Query &q = batch_queries[static_cast<std::size_t>(i) % batch_queries.size()];
    console::answer_query(tables, q.speed, q.distance, q.brake, test_support::null_stream(),
                          console::Detail::degree, &trial);
    benchmark::ClobberMemory();
  }
}

void thousand_queries_piped_against_in_process(benchmark::State &state) {
  fuzzy::RuleTables &tables = bench::shared_tables();
  const std::string batch = write_batch_file(batch_size);
  long peak_kib = 0;
  bench::run_paired(
      state, [&] { answer_batch_in_process(tables); },
      [&] { peak_kib = bench::run_program(batch.c_str()); });
  std::remove(batch.c_str());
  state.counters["peak_rss_MiB"] = static_cast<double>(peak_kib) / 1024.0;
}

// The whole program against bench/plain_program.cpp: the same tables and
// passes as plain loops, scanf and printf, from exec to exit.
void two_hundred_queries_piped_against_a_plain_program(benchmark::State &state) {
  const std::string batch = write_batch_file(200);
  bench::run_paired(
      state, [&] { bench::run_program(batch.c_str(), {}, FUZZY_BRAKE_PLAIN_BINARY); },
      [&] { bench::run_program(batch.c_str()); });
  std::remove(batch.c_str());
}

// Every grid point written as CSV, against the start-up it adds to.
void table_against_start_up(benchmark::State &state) {
  bench::run_paired(
      state, [] { bench::run_program("/dev/null"); },
      [] { bench::run_program("/dev/null", {"--table"}); });
}

// A million lines of queries as a script writes them: grid points, values
// between them with up to three decimals, and some off the grid. Without the
// brake, each line is the speed and distance of a crisp query.
std::string write_csv_file(int count, bool with_brake = true) {
  std::string name;
  std::FILE *file = new_input_file(name);
  std::mt19937 random(21);
  std::uniform_int_distribution<int> speed(-500, 41500);
  std::uniform_int_distribution<int> distance(-5000, 1005000);
  std::uniform_int_distribution<int> brake(-100, 11100);
  for (int i = 0; i < count; ++i) {
    const int s = speed(random);
    const int d = distance(random);
    const int b = brake(random);
    if (i % 2 == 0) {
      std::fprintf(file, with_brake ? "%d,%d,%d\n" : "%d,%d\n", s / 1000, d / 1000, b / 1000);
    } else {
      std::fprintf(file, with_brake ? "%g,%g,%g\n" : "%g,%g\n", s / 1000.0, d / 1000.0, b / 1000.0);
    }
  }
  std::fclose(file);
  return name;
}

void million_csv_lines_against_a_plain_program(benchmark::State &state) {
  const std::string lines = write_csv_file(1000000);
  bench::run_paired(
      state, [&] { bench::run_program(lines.c_str(), {}, FUZZY_BRAKE_PLAIN_CSV_BINARY); },
      [&] { bench::run_program(lines.c_str(), {"--csv"}); });
  state.counters["exact_peak_rss_MiB"] =
      static_cast<double>(bench::run_program(lines.c_str(), {"--csv", "--exact"})) / 1024.0;
  std::remove(lines.c_str());
}

// The crisp level at a million speeds and distances, against the degrees of
// the same points with a brake level through --csv, tables and all.
void million_crisp_csv_lines_against_csv(benchmark::State &state) {
  const std::string lines = write_csv_file(1000000);
  const std::string crisp_lines = write_csv_file(1000000, false);
  long peak_kib = 0;
  bench::run_paired(
      state, [&] { bench::run_program(lines.c_str(), {"--csv"}); },
      [&] {
        peak_kib = bench::run_program(crisp_lines.c_str(), {"--csv", "--crisp"});
      });
  state.counters["crisp_peak_rss_MiB"] = static_cast<double>(peak_kib) / 1024.0;
  std::remove(lines.c_str());
  std::remove(crisp_lines.c_str());
}

} // namespace

BENCHMARK(million_crisp_csv_lines_against_csv)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::iterations(20));
BENCHMARK(million_csv_lines_against_a_plain_program)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::iterations(20));
BENCHMARK(two_hundred_queries_piped_against_a_plain_program)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::iterations(20));
BENCHMARK(table_against_start_up)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(50));
BENCHMARK(thousand_queries_piped_against_in_process)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::iterations(2));
