// Times baselines and the pass measured against them in alternation, within one
// benchmark, so that all see the same machine: a neighbour's load that comes
// and goes during the run falls on every side of the ratio. With several
// baselines, the fastest of them is the one the ratio is taken against.
#pragma once

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <utility>

namespace bench {

template <std::size_t count, typename Measured>
void run_against_fastest(benchmark::State &state,
                         const std::array<std::function<void()>, count> &baselines,
                         Measured measured) {
  using clock = std::chrono::steady_clock;
  // One untimed round first: the first touch of fresh memory and cold caches
  // belong to neither side.
  for (const auto &baseline : baselines) {
    baseline();
  }
  measured();
  std::array<clock::duration, count> baseline_time{};
  clock::duration measured_time{};
  for (auto _ : state) {
    for (std::size_t i = 0; i < count; ++i) {
      const auto start = clock::now();
      baselines[i]();
      benchmark::ClobberMemory();
      baseline_time[i] += clock::now() - start;
    }
    const auto start = clock::now();
    measured();
    benchmark::ClobberMemory();
    measured_time += clock::now() - start;
  }
  std::size_t fastest = 0;
  for (std::size_t i = 1; i < count; ++i) {
    fastest = baseline_time[i] < baseline_time[fastest] ? i : fastest;
  }
  const auto per_iteration_ms = [&](clock::duration total) {
    return std::chrono::duration<double, std::milli>(total).count() /
           static_cast<double>(state.iterations());
  };
  state.counters["baseline_ms"] = per_iteration_ms(baseline_time[fastest]);
  state.counters["fastest_baseline"] = static_cast<double>(fastest);
  state.counters["measured_ms"] = per_iteration_ms(measured_time);
  state.counters["ratio"] =
      per_iteration_ms(measured_time) / per_iteration_ms(baseline_time[fastest]);
}

template <typename Baseline, typename Measured>
void run_paired(benchmark::State &state, Baseline baseline, Measured measured) {
  run_against_fastest<1>(state, {std::function<void()>(std::move(baseline))}, measured);
}

} // namespace bench
