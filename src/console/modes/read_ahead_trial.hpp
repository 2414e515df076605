// Which way a session's queries read the tables, with the read-ahead or
// without: tried both ways, in turn, on its first queries, then the faster
// kept for the rest. Which is faster is the processor's: on some, its own
// prefetcher already streams the tables and asking for the records ahead only
// adds work; on others the read-ahead saves a fifth of a query. Neither
// changes an answer.
#pragma once

#include <array>
#include <chrono>

#include "fuzzy/prefetch.hpp"

namespace console {

// Three queries each way: the fastest of three stands for its way, so that
// one query slowed by something else does not decide.
inline constexpr unsigned read_ahead_trials = 6;

struct ReadAheadTrial {
  // The fastest query each way so far: ahead, then none.
  std::array<std::chrono::steady_clock::duration, 2> fastest{
      std::chrono::steady_clock::duration::max(), std::chrono::steady_clock::duration::max()};
  unsigned queries = 0; // timed so far
};

constexpr bool is_deciding(const ReadAheadTrial &trial) noexcept {
  return trial.queries < read_ahead_trials;
}

// The way the next query reads: in turn while deciding, then the faster,
// the read-ahead where the two were as fast.
constexpr fuzzy::ReadAhead next_read_ahead(const ReadAheadTrial &trial) noexcept {
  if (is_deciding(trial)) {
    return trial.queries % 2 == 0 ? fuzzy::ReadAhead::ahead : fuzzy::ReadAhead::none;
  }
  return trial.fastest[1] < trial.fastest[0] ? fuzzy::ReadAhead::none : fuzzy::ReadAhead::ahead;
}

// How long a query's two passes took, read the way next_read_ahead said.
constexpr void note_query_time(ReadAheadTrial &trial, fuzzy::ReadAhead read_ahead,
                               std::chrono::steady_clock::duration took) noexcept {
  auto &fastest = trial.fastest[read_ahead == fuzzy::ReadAhead::ahead ? 0 : 1];
  fastest = took < fastest ? took : fastest;
  ++trial.queries;
}

} // namespace console
