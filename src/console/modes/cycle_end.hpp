// How one cycle of a session ended, and what follows from it: the session's
// next cycle, or its end with an exit status, for the built-in rule base's
// session and a rule file's alike.
#pragma once

#include <optional>

#include "console/console_streams.hpp"

namespace console {

enum class CycleEnd {
  values_read,
  rejected,
  input_ended,
  input_ended_within_query,
  read_failed,
  write_failed,
  memory_refused, // for an answer
};

// Writes the cycle's closing line end, which also leaves the user's shell
// prompt on a line of its own when the input ends or fails, and reports what
// ended it. The exit status where the session ends; none where it goes on.
// `any_rejected` gathers the cycles that rejected a value; `read_error` is
// errno of a failed read.
std::optional<int> after_cycle(const ConsoleStreams &streams, CycleEnd end, bool &any_rejected,
                               int read_error);

} // namespace console
