/*
 * Writes the whole grid as CSV through one reusable output block. The aggregate is brought up to
 * date first, then the header goes into the block and rows are appended behind it, the block being
 * written out whenever another row might not fit. The number format is a template parameter,
 * picked once per table. A failed write stops the table at once and becomes the exit status.
 */
#include "console/modes/grid_table.hpp"

#include <array>
#include <cstddef>
#include <optional>

#include "console/exit_status.hpp"
#include "console/modes/table_start_up.hpp"
#include "console/output/number_text.hpp"
#include "console/output/output_block.hpp"

namespace console {
namespace {

constexpr std::size_t fields_per_row = 6;
// Each number, and a comma or the line end after it.
constexpr std::size_t longest_row(bool full_precision) noexcept {
  // The bound covers the worst case, six numbers of the longest text with one separator each, so
  // room can be checked once per row instead of once per number.
  return fields_per_row * (static_cast<std::size_t>(full_precision ? longest_exact_number_text
                                                                   : longest_number_text) +
                           1);
}

template <bool full_precision>
char *put_row(char *at, const fuzzy::GridPoint &rule1_point, const fuzzy::GridPoint &rule2_point,
              double total_mui) noexcept {
  // The coordinates come from rule 1's point alone; rule 2's point at the same index adds only its
  // degree.
  const std::array<double, fields_per_row> fields{rule1_point.speed,    rule1_point.distance,
                                                  rule1_point.brake,    rule1_point.mui_rule,
                                                  rule2_point.mui_rule, total_mui};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    at = full_precision ? put_exact_number_text(at, fields[i]) : put_number_text(at, fields[i]);
    *at++ = i + 1 < fields.size() ? ',' : '\n';
  }
  return at;
}

template <bool full_precision>
bool write_rows(const fuzzy::RuleTables &tables, OutputBlock &block,
                const ConsoleStreams &streams) {
  for (std::size_t n = 0; n < fuzzy::GRID_POINTS; ++n) {
    block.at = put_row<full_precision>(block.at, tables.rule1_points[n], tables.rule2_points[n],
                                       tables.total_mui[n]);
    const bool last = n + 1 == fuzzy::GRID_POINTS;
    // Checked after each row, so the next one starts with room for its longest form. The last row
    // forces a write, or the rows still in the block would be lost.
    if ((last || room_left(block) < longest_row(full_precision)) && !write_block(streams, block)) {
      return false;
    }
  }
  return true;
}

} // namespace

bool write_grid_table(fuzzy::RuleTables &tables, OutputBlock &block, const ConsoleStreams &streams,
                      bool full_precision) {
  fuzzy::aggregate_total_mui(tables);
  // Rows are put together in the block and written a block at a time:
  // inserted into the stream one by one, the 2.7 million numbers took some
  // 50 times the start-up.
  put_text(block, grid_table_header);
  return full_precision ? write_rows<true>(tables, block, streams)
                        : write_rows<false>(tables, block, streams);
}

int run_grid_table(const ConsoleStreams &streams, bool full_precision) {
  // The small buffer is claimed before the large tables, so its refusal is reported without
  // building them.
  OutputBlock block = allocate_output_block();
  if (!block.bytes) {
    report(streams, "cannot allocate memory for the output buffer (64 KiB)");
    return exit_no_memory;
  }
  std::optional<fuzzy::RuleTables> tables = build_tables_or_report(streams);
  if (!tables) {
    return exit_no_memory;
  }
  write_blocks_whole(streams);
  return write_grid_table(*tables, block, streams, full_precision) ? exit_done : exit_fault;
}

} // namespace console
