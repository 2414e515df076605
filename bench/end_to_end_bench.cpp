// A batch of 1000 queries piped through the built program against the same
// 1000 queries answered in process, and the program's peak resident memory.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "console/query_loop.hpp"
#include "iterations.hpp"
#include "null_stream.hpp"
#include "paired_timing.hpp"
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

// Runs the program on the batch with output discarded; returns its peak RSS in KiB.
long run_program_on(const std::string &batch) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, batch.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::array<char *, 2> argv{const_cast<char *>(FUZZY_BRAKE_BINARY), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, FUZZY_BRAKE_BINARY, &actions, nullptr, argv.data(), environ) != 0) {
    std::perror("posix_spawn " FUZZY_BRAKE_BINARY);
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "fuzzy_brake failed on the batch\n");
    std::exit(1);
  }
  return usage.ru_maxrss;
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
      state, [&] { answer_batch_in_process(tables); }, [&] { peak_kib = run_program_on(batch); });
  std::remove(batch.c_str());
  state.counters["peak_rss_MiB"] = static_cast<double>(peak_kib) / 1024.0;
}

} // namespace

BENCHMARK(thousand_queries_piped_against_in_process)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::iterations(2));
