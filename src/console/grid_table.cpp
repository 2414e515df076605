#include "console/grid_table.hpp"

#include <array>
#include <cstddef>
#include <optional>

#include "console/exit_status.hpp"
#include "console/number_text.hpp"
#include "console/query_loop.hpp"

namespace console {
namespace {

// Rows are put together in a block and written a block at a time: inserted
// into the stream one by one, the 2.7 million numbers took some 50 times the
// start-up.
constexpr std::size_t block_size = std::size_t{1} << 16U;
constexpr std::size_t fields_per_row = 6;
// Each number, and a comma or the line end after it.
constexpr std::size_t longest_row = fields_per_row * (longest_number_text + 1);

char *put_row(char *at, const fuzzy::GridPoint &rule1_point, const fuzzy::GridPoint &rule2_point,
              double total_mui) noexcept {
  const std::array<double, fields_per_row> fields{rule1_point.speed,    rule1_point.distance,
                                                  rule1_point.brake,    rule1_point.mui_rule,
                                                  rule2_point.mui_rule, total_mui};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    at = put_number_text(at, fields[i]);
    *at++ = i + 1 < fields.size() ? ',' : '\n';
  }
  return at;
}

} // namespace

bool write_grid_table(fuzzy::RuleTables &tables, const ConsoleStreams &streams) {
  fuzzy::aggregate_total_mui(tables);
  if (!write_out(streams, grid_table_header)) {
    return false;
  }
  std::array<char, block_size> block; // written before it is read
  char *const begin = block.data();
  char *const end = begin + block.size();
  char *at = begin;
  for (std::size_t n = 0; n < fuzzy::GRID_POINTS; ++n) {
    at = put_row(at, tables.rule1_points[n], tables.rule2_points[n], tables.total_mui[n]);
    const bool last = n + 1 == fuzzy::GRID_POINTS;
    if (last || end - at < static_cast<std::ptrdiff_t>(longest_row)) {
      if (!write_out(streams, {begin, static_cast<std::size_t>(at - begin)})) {
        return false;
      }
      at = begin;
    }
  }
  return true;
}

int run_grid_table(const ConsoleStreams &streams) {
  std::optional<fuzzy::RuleTables> tables = build_tables_or_report(streams);
  if (!tables) {
    return exit_no_memory;
  }
  return write_grid_table(*tables, streams) ? exit_done : exit_fault;
}

} // namespace console
