// A batch of 1000 queries piped through the built program against the same
// 1000 queries answered in process, and the program's peak resident memory.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "console/query_loop.hpp"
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

// A file holding the batch, as a script would pipe it in.
std::string write_batch_file() {
  std::array<char, 32> name{"/tmp/fuzzy_brake_batchXXXXXX"};
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    std::perror("mkstemp");
    std::exit(1);
  }
  std::FILE *file = fdopen(fd, "w");
  for (int i = 0; i < batch_size; ++i) {
    const Query &q = batch_queries[static_cast<std::size_t>(i) % batch_queries.size()];
    std::fprintf(file, "%g %g %g\n", q.speed, q.distance, q.brake);
  }
  std::fclose(file);
  return name.data();
}

void answer_batch_in_process(fuzzy::RuleTables &tables) {
  for (int i = 0; i < batch_size; ++i) {
    const Query &q = batch_queries[static_cast<std::size_t>(i) % batch_queries.size()];
    console::answer_query(tables, q.speed, q.distance, q.brake, test_support::null_stream());
    benchmark::ClobberMemory();
  }
}

void thousand_queries_piped_against_in_process(benchmark::State &state) {
  fuzzy::RuleTables &tables = bench::shared_tables();
  const std::string batch = write_batch_file();
  long peak_kib = 0;
  bench::run_paired(
      state, [&] { answer_batch_in_process(tables); },
      [&] { peak_kib = bench::run_program(batch.c_str()); });
  std::remove(batch.c_str());
  state.counters["peak_rss_MiB"] = static_cast<double>(peak_kib) / 1024.0;
}

} // namespace

BENCHMARK(thousand_queries_piped_against_in_process)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::iterations(2));
