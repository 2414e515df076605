// Reading a table ahead of a linear pass over it.
#pragma once

#include <algorithm>
#include <cstddef>

namespace fuzzy {

// How many records ahead of the current one a pass asks for memory: about 14 KB,
// enough to cover the memory latency (measured by the query benchmark).
inline constexpr std::size_t prefetch_distance = 256;

// Whether a query's passes read ahead. Which is faster depends on the
// processor's own prefetcher, as measured: on an AMD EPYC of family 26 reading
// ahead saves a fifth of a query, on one of family 25 (model 17) it costs as
// much. Neither changes a result.
enum class ReadAhead : unsigned char { ahead, none };

// A hint only; it never changes a result. The hardware prefetcher alone keeps
// too few lines in flight for a pass that streams 25 MB.
template <typename T>
inline void prefetch_ahead(const T *table, std::size_t n, std::size_t count) noexcept {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(table + std::min(n + prefetch_distance, count - 1));
#else
  (void)table, (void)n, (void)count;
#endif
}

} // namespace fuzzy
