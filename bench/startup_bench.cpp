// Start-up: building the rule tables against the same four passes with trivial
// arithmetic, and, for context, against writing the same memory, and the whole
// program on empty input against writing 54 MB in default 4 KiB pages.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/mman.h>

#include "fuzzy/rule_tables.hpp"
#include "iterations.hpp"
#include "paired_timing.hpp"
#include "plain_passes.hpp"
#include "run_program.hpp"

namespace {

constexpr std::size_t point_bytes = fuzzy::GRID_POINTS * sizeof(fuzzy::GridPoint);
constexpr std::size_t total_bytes = fuzzy::GRID_POINTS * sizeof(double);

// The same three allocations as the tables, each written whole.
void allocate_and_write_tables() {
  auto rule1 = fuzzy::allocate_table<fuzzy::GridPoint>(fuzzy::GRID_POINTS);
  auto rule2 = fuzzy::allocate_table<fuzzy::GridPoint>(fuzzy::GRID_POINTS);
  auto total = fuzzy::allocate_table<double>(fuzzy::GRID_POINTS);
  std::memset(rule1.get(), 1, point_bytes);
  std::memset(rule2.get(), 1, point_bytes);
  std::memset(total.get(), 1, total_bytes);
  benchmark::DoNotOptimize(rule1.get());
  benchmark::DoNotOptimize(rule2.get());
  benchmark::DoNotOptimize(total.get());
}

// 54 MB written in the kernel's default pages, huge pages refused even where
// the kernel would give them unasked.
void write_54_mb_in_small_pages() {
  const std::size_t bytes = 2 * point_bytes + total_bytes;
  void *memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) {
    std::perror("mmap");
    std::exit(1);
  }
  madvise(memory, bytes, MADV_NOHUGEPAGE);
  std::memset(memory, 1, bytes);
  benchmark::DoNotOptimize(memory);
  munmap(memory, bytes);
}

// The program from exec to exit on empty input.
void run_program_on_empty_input() { bench::run_program("/dev/null"); }

// AnonHugePages of this process, in MiB; what building the tables adds to it is
// how much of them huge pages back.
double huge_pages_mib() {
  std::ifstream rollup("/proc/self/smaps_rollup");
  std::string field;
  long kib = 0;
  while (rollup >> field) {
    if (field == "AnonHugePages:" && (rollup >> kib)) {
      return static_cast<double>(kib) / 1024.0;
    }
  }
  return 0;
}

void build_rule_tables_against_plain_passes(benchmark::State &state) {
  bench::run_paired(
      state,
      [] {
        const fuzzy::RuleTables tables = bench::plain_start_up_passes();
        benchmark::DoNotOptimize(tables.rule1_points.get());
        benchmark::DoNotOptimize(tables.rule2_points.get());
      },
      [] {
        const fuzzy::RuleTables tables = fuzzy::build_rule_tables().value();
        benchmark::DoNotOptimize(tables.rule1_points.get());
        benchmark::DoNotOptimize(tables.rule2_points.get());
      });
}

void build_rule_tables_against_allocating_and_writing(benchmark::State &state) {
  bench::run_paired(state, allocate_and_write_tables, [] {
    const fuzzy::RuleTables tables = fuzzy::build_rule_tables().value();
    benchmark::DoNotOptimize(tables.rule1_points.get());
    benchmark::DoNotOptimize(tables.rule2_points.get());
  });
  const double before = huge_pages_mib();
  const fuzzy::RuleTables tables = fuzzy::build_rule_tables().value();
  state.counters["huge_pages_MiB"] = huge_pages_mib() - before;
}

void program_start_up_against_writing_54_mb_in_small_pages(benchmark::State &state) {
  bench::run_paired(state, write_54_mb_in_small_pages, run_program_on_empty_input);
}

} // namespace

BENCHMARK(build_rule_tables_against_plain_passes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::iterations(100));
BENCHMARK(build_rule_tables_against_allocating_and_writing)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::iterations(100));
BENCHMARK(program_start_up_against_writing_54_mb_in_small_pages)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::iterations(100));
