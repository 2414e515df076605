/*
 * Formats the CSV grid row by row into one output block and writes the block out when the next row
 * might not fit. run_crisp_table allocates the block and turns the outcome into an exit status,
 * while write_crisp_table runs the loops and put_row formats each point. The overloads for a
 * single method wrap it in a one-element list, so both forms share one path.
 */
#include "console/modes/crisp_table.hpp"

#include <cstddef>
#include <optional>

#include "console/exit_status.hpp"
#include "console/output/number_text.hpp"
#include "fuzzy/grid.hpp"
#include "fuzzy/variables.hpp"

namespace console {
namespace {

// Two coordinates plus a level per method, each at its longest exact text and followed by one
// comma or the line end.
constexpr std::size_t longest_row =
    (2 + fuzzy::crisp_methods.size()) * (static_cast<std::size_t>(longest_exact_number_text) + 1);

// Writes through a bare pointer with no bounds check, so the caller must have longest_row bytes
// free; returns the new end.
char *put_row(char *at, int speed, int distance, MethodList methods, bool full_precision) noexcept {
  const auto s = static_cast<double>(speed);
  const auto d = static_cast<double>(distance);
  at = put_number_text(at, s);
  *at++ = ',';
  at = put_number_text(at, d);
  // The two strengths serve every method.
  const fuzzy::Strengths w = fuzzy::rule_strengths(s, d);
  for (const fuzzy::CrispMethodName &m : methods) {
    *at++ = ',';
    // Without a level only the comma stands, so later columns keep their places.
    if (const std::optional<double> level = fuzzy::crisp_of_strengths(w.rule1, w.rule2, m.method)) {
      at = full_precision ? put_exact_number_text(at, *level) : put_number_text(at, *level);
    }
  }
  *at++ = '\n';
  return at;
}

void put_header(OutputBlock &block, MethodList methods) noexcept {
  if (methods.size() == 1) {
    put_text(block, crisp_table_header);
    return;
  }
  put_text(block, "speed,distance");
  for (const fuzzy::CrispMethodName &m : methods) {
    put_text(block, ",");
    put_text(block, m.name);
  }
  put_text(block, "\n");
}

} // namespace

bool write_crisp_table(fuzzy::CrispMethod method, OutputBlock &block, const ConsoleStreams &streams,
                       bool full_precision) {
  return write_crisp_table(chosen_methods(method, false), block, streams, full_precision);
}

bool write_crisp_table(MethodList methods, OutputBlock &block, const ConsoleStreams &streams,
                       bool full_precision) {
  put_header(block, methods);
  for (int speed = 0; speed < fuzzy::SPEED_STEPS; ++speed) {
    for (int distance = 0; distance < fuzzy::DISTANCE_STEPS; ++distance) {
      // Checked before each row, because put_row cannot stop partway.
      if (room_left(block) < longest_row && !write_block(streams, block)) {
        return false;
      }
      block.at = put_row(block.at, speed, distance, methods, full_precision);
    }
  }
  // Sends the rows still in the block after the last check.
  return write_block(streams, block);
}

int run_crisp_table(const ConsoleStreams &streams, MethodList methods, bool full_precision) {
  OutputBlock block = allocate_output_block();
  if (!block.bytes) {
    report(streams, "cannot allocate memory for the output buffer (64 KiB)");
    return exit_no_memory;
  }
  write_blocks_whole(streams);
  return write_crisp_table(methods, block, streams, full_precision) ? exit_done : exit_fault;
}

int run_crisp_table(const ConsoleStreams &streams, fuzzy::CrispMethod method, bool full_precision) {
  return run_crisp_table(streams, chosen_methods(method, false), full_precision);
}

} // namespace console
