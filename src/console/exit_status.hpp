// The program's exit statuses.
#pragma once

namespace console {

inline constexpr int exit_all_read = 0; // input ended between queries, every value read
// A value was rejected, the last query was cut off, or a read or a write failed.
inline constexpr int exit_fault = 1;
inline constexpr int exit_no_memory = 2; // the rule tables could not be allocated
inline constexpr int exit_usage = 2;     // an argument the program does not take

} // namespace console
