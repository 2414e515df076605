/*
 * Writes text and diagnostics to the console streams: write_out sends and flushes, then
 * output_intact judges the stream and passes any failure to report.
 */
#include "console/console_streams.hpp"

#include <cerrno>
#include <cstring>
#include <ostream>

#include "console/output/diagnostic.hpp"

namespace console {

const char *error_text(int error_number) noexcept {
  return std::strerror(error_number != 0 ? error_number : EIO);
}

void report(const ConsoleStreams &streams, std::string_view message, const char *reason) {
  Diagnostic line = start_diagnostic();
  append(line, message);
  append(line, reason);
  write_diagnostic(streams.err, line);
}

bool output_intact(const ConsoleStreams &streams, int error_number) {
  if (streams.out && (streams.out_file == nullptr || std::ferror(streams.out_file) == 0)) {
    return true;
  }
  report(streams, "cannot write standard output: ", error_text(error_number));
  return false;
}

bool write_out(const ConsoleStreams &streams, std::string_view text) {
  // A stale errno would name the wrong reason for a stream that sets none.
  errno = 0;
  // Without the flush a failure could wait in the buffer and escape the check that follows.
  streams.out << text << std::flush;
  return output_intact(streams, errno);
}

} // namespace console
