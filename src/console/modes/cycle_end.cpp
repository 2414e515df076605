/*
 * Turns the way a cycle ended into the session's next step: an exit status stops it, an empty
 * optional lets another cycle run.
 */
#include "console/modes/cycle_end.hpp"

#include "console/exit_status.hpp"

namespace console {

std::optional<int> after_cycle(const ConsoleStreams &streams, CycleEnd end, bool &any_rejected,
                               int read_error) {
  if (end == CycleEnd::write_failed) {
    return exit_fault; // already reported; nobody reads the answers any more
  }
  // Written before any report; a failure here is only remembered, so the switch can still say what
  // ended the cycle.
  const bool closed = write_out(streams, "\n");
  switch (end) {
  case CycleEnd::values_read:
    break;
  case CycleEnd::rejected:
    any_rejected = true;
    break;
  case CycleEnd::input_ended:
    // One rejected value anywhere in the session is enough to deny exit_all_read.
    return closed && !any_rejected ? exit_all_read : exit_fault;
  case CycleEnd::input_ended_within_query:
    report(streams, "input ended before the query was complete");
    return exit_fault;
  case CycleEnd::read_failed:
    report(streams, "cannot read standard input: ", error_text(read_error));
    return exit_fault;
  case CycleEnd::write_failed:
    return exit_fault;
  case CycleEnd::memory_refused:
    report(streams, "out of memory for the answer's output set");
    return exit_no_memory;
  }
  // Only values_read and rejected get this far.
  if (!closed) {
    return exit_fault;
  }
  return std::nullopt;
}

} // namespace console
