// Every grid point as CSV, for a checker who compares a controller of their
// own with this one (--table).
#pragma once

#include <string_view>

#include "console/console_streams.hpp"
#include "console/output/output_block.hpp"
#include "fuzzy/rule_tables.hpp"

namespace console {

inline constexpr std::string_view grid_table_header =
    "speed,distance,brake,rule_1,rule_2,total_mui\n";

// Brings total_mui up to date, then writes the header and one row per point in
// grid_index order: the coordinates, each rule's output and the aggregate,
// every number as the stream's default format writes it (six significant
// digits), as the result line does, or in `full_precision` the shortest text
// that reads back as the same double. The rows go out through `block`, which
// must be empty, a block at a time. False when a write failed, which is then
// reported on `err`.
bool write_grid_table(fuzzy::RuleTables &tables, OutputBlock &block, const ConsoleStreams &streams,
                      bool full_precision = false);

// Builds the rule tables and writes the table without reading any input.
// Returns the exit status.
int run_grid_table(const ConsoleStreams &streams, bool full_precision = false);

} // namespace console
