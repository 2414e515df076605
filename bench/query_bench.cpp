// One query (aggregation and scan) against the fastest read of both rule tables.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "console/query_loop.hpp"
#include "fuzzy/prefetch.hpp"
#include "null_stream.hpp"
#include "paired_timing.hpp"
#include "shared_tables.hpp"

namespace {

struct CacheLine {
  std::uint64_t first_word;
  std::array<std::uint64_t, 7> rest;
};
static_assert(sizeof(CacheLine) == 64);

// One load per cache line of both tables (or of the first alone when `second`
// is null), both streams at once and read ahead as far as the query's passes
// read ahead: the fastest plain read found, and the least that the
// aggregation has to read.
std::uint64_t touch_every_line(const void *first, const void *second, std::size_t bytes) {
  const std::size_t lines = bytes / sizeof(CacheLine);
  const auto *line1 = static_cast<const CacheLine *>(first);
  const auto *line2 = static_cast<const CacheLine *>(second);
  std::uint64_t sum1 = 0;
  std::uint64_t sum2 = 0;
  if (line2 == nullptr) {
    for (std::size_t n = 0; n < lines; ++n) {
      fuzzy::prefetch_ahead(line1, n, lines);
      sum1 += line1[n].first_word;
    }
    return sum1;
  }
  for (std::size_t n = 0; n < lines; ++n) {
    fuzzy::prefetch_ahead(line1, n, lines);
    fuzzy::prefetch_ahead(line2, n, lines);
    sum1 += line1[n].first_word;
    sum2 += line2[n].first_word;
  }
  return sum1 + sum2;
}

void one_query_against_reading_both_tables(benchmark::State &state) {
  fuzzy::RuleTables &tables = bench::shared_tables();
  constexpr std::size_t bytes = fuzzy::GRID_POINTS * sizeof(fuzzy::GridPoint);
  bench::run_paired(
      state,
      [&] {
        const std::uint64_t sum =
            touch_every_line(tables.rule1_points.get(), tables.rule2_points.get(), bytes);
        benchmark::DoNotOptimize(sum);
      },
      [&] {
        console::answer_query(tables, 24, 600, 4, bench::null_stream());
        benchmark::DoNotOptimize(tables.total_mui.get());
      });
}

// The floor for a query on this machine: what the two passes must read, read
// plainly (both tables, then the first table again), against the baseline.
void floor_of_a_query(benchmark::State &state) {
  fuzzy::RuleTables &tables = bench::shared_tables();
  constexpr std::size_t bytes = fuzzy::GRID_POINTS * sizeof(fuzzy::GridPoint);
  const auto read_both = [&] {
    const std::uint64_t sum =
        touch_every_line(tables.rule1_points.get(), tables.rule2_points.get(), bytes);
    benchmark::DoNotOptimize(sum);
  };
  bench::run_paired(state, read_both, [&] {
    read_both();
    benchmark::ClobberMemory();
    const std::uint64_t sum = touch_every_line(tables.rule1_points.get(), nullptr, bytes);
    benchmark::DoNotOptimize(sum);
  });
}

} // namespace

BENCHMARK(floor_of_a_query)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(one_query_against_reading_both_tables)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(one_query_against_reading_both_tables)->Unit(benchmark::kMillisecond)->Iterations(400);
