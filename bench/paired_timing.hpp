// Times a baseline and the pass measured against it in alternation, within one
// benchmark, so that both see the same machine: a neighbour's load that comes
// and goes during the run falls on both sides of the ratio.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

namespace bench {

template <typename Baseline, typename Measured>
void run_paired(benchmark::State &state, Baseline baseline, Measured measured) {
  using clock = std::chrono::steady_clock;
  clock::duration baseline_time{};
  clock::duration measured_time{};
  for (auto _ : state) {
    const auto start = clock::now();
    baseline();
    benchmark::ClobberMemory();
    const auto middle = clock::now();
    measured();
    benchmark::ClobberMemory();
    baseline_time += middle - start;
    measured_time += clock::now() - middle;
  }
  const auto per_iteration_ms = [&](clock::duration total) {
    return std::chrono::duration<double, std::milli>(total).count() /
           static_cast<double>(state.iterations());
  };
  state.counters["baseline_ms"] = per_iteration_ms(baseline_time);
  state.counters["measured_ms"] = per_iteration_ms(measured_time);
  state.counters["ratio"] = per_iteration_ms(measured_time) / per_iteration_ms(baseline_time);
}

} // namespace bench
