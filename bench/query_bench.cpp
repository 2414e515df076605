// One query (aggregation and scan) against the same two passes written as plain
// loops, and, for context, against the fastest plain read of both rule tables.
#include <benchmark/benchmark.h>

#include "console/modes/query_loop.hpp"
#include "iterations.hpp"
#include "null_stream.hpp"
#include "paired_timing.hpp"
#include "plain_passes.hpp"
#include "shared_tables.hpp"
#include "table_reads.hpp"

namespace {

// A query as a session answers it: read the way the session's first queries
// found faster on this processor.
console::ReadAheadTrial decided_trial(fuzzy::RuleTables &tables) {
  console::ReadAheadTrial trial;
  while (console::is_deciding(trial)) {
    console::answer_query(tables, 24, 600, 4, test_support::null_stream(), console::Detail::degree,
                          &trial);
  }
  return trial;
}

void one_query_against_plain_loops(benchmark::State &state) {
  fuzzy::RuleTables &tables = bench::shared_tables();
  console::ReadAheadTrial trial = decided_trial(tables);
  state.counters["read_ahead"] = console::next_read_ahead(trial) == fuzzy::ReadAhead::ahead ? 1 : 0;
  bench::run_paired(
      state, [&] { benchmark::DoNotOptimize(bench::plain_query(tables, 24, 600, 4)); },
      [&] {
        console::answer_query(tables, 24, 600, 4, test_support::null_stream(),
                              console::Detail::degree, &trial);
        benchmark::DoNotOptimize(tables.total_mui.get());
      });
}

void one_query_against_reading_both_tables(benchmark::State &state) {
  fuzzy::RuleTables &tables = bench::shared_tables();
  console::ReadAheadTrial trial = decided_trial(tables);
  bench::run_against_fastest(state, bench::every_read_of_both(tables), [&] {
    console::answer_query(tables, 24, 600, 4, test_support::null_stream(), console::Detail::degree,
                          &trial);
    benchmark::DoNotOptimize(tables.total_mui.get());
  });
}

// The floor for a query on this machine: what the two passes must read, read
// plainly (both tables, then the first table again), against the same baseline.
void floor_of_a_query(benchmark::State &state) {
  fuzzy::RuleTables &tables = bench::shared_tables();
  bench::run_against_fastest(state, bench::every_read_of_both(tables), [&] {
    benchmark::DoNotOptimize(bench::read_both_tables<false, 4, true>(tables));
    benchmark::ClobberMemory();
    const auto *rule1 = reinterpret_cast<const bench::CacheLine *>(tables.rule1_points.get());
    benchmark::DoNotOptimize(bench::read_lines<false, 4>(rule1, nullptr));
  });
}

} // namespace

BENCHMARK(one_query_against_plain_loops)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::iterations(200));
BENCHMARK(floor_of_a_query)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(40));
BENCHMARK(one_query_against_reading_both_tables)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::iterations(200));
