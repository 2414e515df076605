// One line on standard error, composed whole and written in a single write, so
// that lines from programs sharing one stderr never interleave.
#pragma once

#include <array>
#include <cstddef>
#include <iosfwd>
#include <string_view>

namespace console {

// Every line starts with the program's name, so a message in a pipeline says
// where it came from.
inline constexpr std::string_view diagnostic_prefix = "fuzzy_brake: ";

// Room for the longest message the program composes; what would not fit is cut
// off, and the line end is always kept.
inline constexpr std::size_t max_diagnostic_length = 512;

struct Diagnostic {
  std::array<char, max_diagnostic_length> chars;
  std::size_t length; // the line end is not counted until the line is written
};

// A line holding only the program's name, ready for the message.
Diagnostic start_diagnostic() noexcept;

void append(Diagnostic &line, std::string_view text) noexcept;

// A count or a line number, in decimal.
void append_number(Diagnostic &line, std::size_t number) noexcept;

// Ends the line and writes it with one write, then flushes. False when the stream failed.
bool write_diagnostic(std::ostream &err, Diagnostic &line);

} // namespace console
