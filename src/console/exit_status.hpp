// The program's exit statuses.
#pragma once

namespace console {

inline constexpr int exit_all_read = 0; // input ended between queries, every value read
inline constexpr int exit_done = 0;     // help, version or the table written whole
// A value was rejected, the last query was cut off, or a read or a write failed.
inline constexpr int exit_fault = 1;
inline constexpr int exit_no_memory = 2; // the rule tables, or a rule file's set, found no memory
inline constexpr int exit_usage = 2;     // an argument it does not take, or options that conflict

} // namespace console
