// Iteration counts of the benchmarks. FUZZY_BRAKE_BENCH_BRIEF=1 in the
// environment cuts them to a tenth, for a run that only shows that every
// benchmark builds, runs and does at least its baseline's work (as in CI).
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>

namespace bench {

inline bool brief_run() {
  const char *brief = std::getenv("FUZZY_BRAKE_BENCH_BRIEF");
  return brief != nullptr && std::string(brief) == "1";
}

inline int iterations(int full) { return brief_run() ? std::max(2, full / 10) : full; }

// The name Google Benchmark gives a benchmark run for a fixed count.
inline std::string run_name(const char *benchmark, int full) {
  return std::string(benchmark) + "/iterations:" + std::to_string(iterations(full));
}

} // namespace bench
