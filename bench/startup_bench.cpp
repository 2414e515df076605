// Building the rule tables against allocating and writing the same memory.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "fuzzy/rule_tables.hpp"
#include "paired_timing.hpp"

namespace {

void allocate_and_write_tables() {
  auto rule1 = std::make_unique_for_overwrite<fuzzy::GridPoint[]>(fuzzy::GRID_POINTS);
  auto rule2 = std::make_unique_for_overwrite<fuzzy::GridPoint[]>(fuzzy::GRID_POINTS);
  auto total = std::make_unique_for_overwrite<double[]>(fuzzy::GRID_POINTS);
  std::memset(rule1.get(), 1, fuzzy::GRID_POINTS * sizeof(fuzzy::GridPoint));
  std::memset(rule2.get(), 1, fuzzy::GRID_POINTS * sizeof(fuzzy::GridPoint));
  std::memset(total.get(), 1, fuzzy::GRID_POINTS * sizeof(double));
  benchmark::DoNotOptimize(rule1.get());
  benchmark::DoNotOptimize(rule2.get());
  benchmark::DoNotOptimize(total.get());
}

void build_rule_tables_against_allocating_and_writing(benchmark::State &state) {
  bench::run_paired(state, allocate_and_write_tables, [] {
    const fuzzy::RuleTables tables = fuzzy::build_rule_tables();
    benchmark::DoNotOptimize(tables.rule1_points.get());
    benchmark::DoNotOptimize(tables.rule2_points.get());
  });
}

} // namespace

BENCHMARK(build_rule_tables_against_allocating_and_writing)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(build_rule_tables_against_allocating_and_writing)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100);
