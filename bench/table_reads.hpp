// Plain reads of every cache line of the rule tables: the baselines a query is
// measured against. No one form is fastest on every processor, so each is
// timed and the fastest taken.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "fuzzy/prefetch.hpp"
#include "fuzzy/rule_tables.hpp"

namespace bench {

struct CacheLine {
  std::uint64_t first_word;
  std::array<std::uint64_t, 7> rest;
};
static_assert(sizeof(CacheLine) == 64);

inline constexpr std::size_t table_bytes = fuzzy::GRID_POINTS * sizeof(fuzzy::GridPoint);
inline constexpr std::size_t table_lines = table_bytes / sizeof(CacheLine);

// One load per cache line of each table, `sums` independent running sums, and
// optionally the read-ahead the query's passes use.
template <bool prefetch, std::size_t sums>
std::uint64_t read_lines(const CacheLine *a, const CacheLine *b) noexcept {
  std::array<std::uint64_t, sums> sum{};
  for (std::size_t n = 0; n + sums <= table_lines; n += sums) {
    for (std::size_t k = 0; k < sums; ++k) {
      if constexpr (prefetch) {
        fuzzy::prefetch_ahead(a, n + k, table_lines);
        if (b != nullptr) {
          fuzzy::prefetch_ahead(b, n + k, table_lines);
        }
      }
      sum[k] += a[n + k].first_word + (b != nullptr ? b[n + k].first_word : 0);
    }
  }
  std::uint64_t total = 0;
  for (const std::uint64_t s : sum) {
    total += s;
  }
  return total;
}

template <bool prefetch, std::size_t sums, bool together>
std::uint64_t read_both_tables(const fuzzy::RuleTables &tables) noexcept {
  const auto *rule1 = reinterpret_cast<const CacheLine *>(tables.rule1_points.get());
  const auto *rule2 = reinterpret_cast<const CacheLine *>(tables.rule2_points.get());
  if constexpr (together) {
    return read_lines<prefetch, sums>(rule1, rule2);
  } else {
    return read_lines<prefetch, sums>(rule1, nullptr) + read_lines<prefetch, sums>(rule2, nullptr);
  }
}

// Every form: with and without read-ahead, one sum and four, both tables at
// once and one after the other.
inline std::array<std::function<void()>, 8> every_read_of_both(const fuzzy::RuleTables &tables) {
  const auto form = [&tables](auto read) -> std::function<void()> {
    return [&tables, read] { benchmark::DoNotOptimize(read(tables)); };
  };
  return {form(read_both_tables<true, 1, true>),   form(read_both_tables<true, 4, true>),
          form(read_both_tables<false, 1, true>),  form(read_both_tables<false, 4, true>),
          form(read_both_tables<true, 1, false>),  form(read_both_tables<true, 4, false>),
          form(read_both_tables<false, 1, false>), form(read_both_tables<false, 4, false>)};
}

} // namespace bench
