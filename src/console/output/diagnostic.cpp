/*
 * Composes a message in a fixed buffer, without allocating, and sends it out in one write.
 */
#include "console/output/diagnostic.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <ostream>

namespace console {

Diagnostic start_diagnostic() noexcept {
  Diagnostic line{};
  append(line, diagnostic_prefix);
  return line;
}

void append_number(Diagnostic &line, std::size_t number) noexcept {
  // The largest 64-bit value has 20 digits, so the conversion cannot run out of room.
  std::array<char, 24> digits{};
  const char *end = std::to_chars(digits.begin(), digits.end(), number).ptr;
  append(line, {digits.data(), static_cast<std::size_t>(end - digits.data())});
}

void append(Diagnostic &line, std::string_view text) noexcept {
  // One byte stays free for the line end.
  const std::size_t room = line.chars.size() - 1 - line.length;
  // Text that does not fit is cut silently, and later appends then add nothing.
  const std::size_t taken = std::min(room, text.size());
  text.copy(line.chars.data() + line.length, taken);
  line.length += taken;
}

bool write_diagnostic(std::ostream &err, Diagnostic &line) {
  // In bounds because append keeps length at 511 or less.
  line.chars[line.length] = '\n';
  err.write(line.chars.data(), static_cast<std::streamsize>(line.length + 1));
  err.flush();
  return static_cast<bool>(err);
}

} // namespace console
