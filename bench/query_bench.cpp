// One query (aggregation and scan) against the fastest read of both rule tables.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "console/query_loop.hpp"
#include "fuzzy/prefetch.hpp"
#include "null_stream.hpp"
#include "shared_tables.hpp"

namespace {

struct CacheLine {
  std::uint64_t first_word;
  std::array<std::uint64_t, 7> rest;
};
static_assert(sizeof(CacheLine) == 64);

// One load per cache line of both tables, both streams at once and read ahead
// as far as the query's passes read ahead: the fastest plain read found, and
// the least that the aggregation has to read.
std::uint64_t touch_every_line(const void *first, const void *second, std::size_t bytes) {
  const std::size_t lines = bytes / sizeof(CacheLine);
  const auto *line1 = static_cast<const CacheLine *>(first);
  const auto *line2 = static_cast<const CacheLine *>(second);
  std::uint64_t sum1 = 0;
  std::uint64_t sum2 = 0;
  for (std::size_t n = 0; n < lines; ++n) {
    fuzzy::prefetch_ahead(line1, n, lines);
    fuzzy::prefetch_ahead(line2, n, lines);
    sum1 += line1[n].first_word;
    sum2 += line2[n].first_word;
  }
  return sum1 + sum2;
}

void read_both_rule_tables(benchmark::State &state) {
  fuzzy::RuleTables &tables = bench::shared_tables();
  constexpr std::size_t bytes = fuzzy::GRID_POINTS * sizeof(fuzzy::GridPoint);
  for (auto _ : state) {
    const std::uint64_t sum =
        touch_every_line(tables.rule1_points.get(), tables.rule2_points.get(), bytes);
    benchmark::DoNotOptimize(sum);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 2 * static_cast<std::int64_t>(bytes));
}

void one_query(benchmark::State &state) {
  fuzzy::RuleTables &tables = bench::shared_tables();
  for (auto _ : state) {
    console::answer_query(tables, 24, 600, 4, bench::null_stream());
    benchmark::DoNotOptimize(tables.total_mui.get());
    benchmark::ClobberMemory();
  }
}

} // namespace

BENCHMARK(read_both_rule_tables)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(read_both_rule_tables)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(one_query)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(one_query)->Unit(benchmark::kMillisecond)->Iterations(200);
