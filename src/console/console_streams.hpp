// The streams a session reads and writes, and the checked writes to them.
#pragma once

#include <cstdio>
#include <iosfwd>
#include <string_view>

namespace console {

struct ConsoleStreams {
  std::istream &in;
  std::ostream &out;
  std::ostream &err;
  // The C stream behind `in` when there is one (stdin behind std::cin). Its
  // stream buffer answers a failed read as end of input; only the C stream's
  // error flag tells the two apart. Null for input held in memory.
  std::FILE *in_file = nullptr;
  // The C stream behind `out` (stdout behind std::cout). On a line-buffered
  // stream, a terminal's, a line end that cannot be written can still count as
  // written; only the C stream's error flag says so. Null for memory.
  std::FILE *out_file = nullptr;
};

// The C library's text for an error number; a stream held in memory fails
// without setting errno, which counts as an I/O error.
const char *error_text(int error_number) noexcept;

// One diagnostic line: the program's name, `message` and `reason`.
void report(const ConsoleStreams &streams, std::string_view message, const char *reason = "");

// Writes and flushes `text`. False when the output failed, which is then
// reported on `err`.
bool write_out(const ConsoleStreams &streams, std::string_view text);

// True when the output stream, and the C stream behind it, still work;
// otherwise says why on `err`. `error_number` is errno as the failed write
// left it.
bool output_intact(const ConsoleStreams &streams, int error_number);

} // namespace console
