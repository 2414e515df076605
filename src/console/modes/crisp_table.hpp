// The control surface as CSV (--table --crisp): the crisp brake level at every
// integer speed and distance, for a checker who compares a controller of
// their own with this one.
#pragma once

#include <string_view>

#include "console/console_streams.hpp"
#include "console/modes/crisp_methods.hpp"
#include "console/output/output_block.hpp"
#include "fuzzy/crisp_level.hpp"

namespace console {

inline constexpr std::string_view crisp_table_header = "speed,distance,brake\n";

// The header, then one row per point, speed outermost, distance innermost:
// the coordinates and the level by `method` as the stream's default format
// writes it (or, in `full_precision`, in the shortest text that reads back as
// the same double), the level empty where no rule fires. The rows go out
// through `block`, which must be empty. False when a write failed, which is
// then reported on `err`.
bool write_crisp_table(fuzzy::CrispMethod method, OutputBlock &block, const ConsoleStreams &streams,
                       bool full_precision = false);
// The same with a column for each method, named by it, where there are several:
// speed,distance,centroid,bisector,mom,som,lom.
bool write_crisp_table(MethodList methods, OutputBlock &block, const ConsoleStreams &streams,
                       bool full_precision = false);

// Writes the table without reading any input. Returns the exit status.
int run_crisp_table(const ConsoleStreams &streams, fuzzy::CrispMethod method,
                    bool full_precision = false);
int run_crisp_table(const ConsoleStreams &streams, MethodList methods, bool full_precision = false);

} // namespace console
