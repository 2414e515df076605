#include "console/output/number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace console {

char *put_number_text(char *at, double value) noexcept {
  char *const end = at + longest_number_text;
  // Coordinates and most degrees are whole numbers, which %g writes as plain
  // integers below 10^6; the integer conversion is several times faster.
  if (value >= 0.0 && value < 1e6 && !std::signbit(value)) {
    const auto whole = static_cast<std::uint32_t>(value);
    if (static_cast<double>(whole) == value) {
      return std::to_chars(at, end, whole).ptr;
    }
  }
  // As printf's %.6g in the C locale, which is what the stream writes.
  return std::to_chars(at, end, value, std::chars_format::general, 6).ptr;
}

char *put_exact_number_text(char *at, double value) noexcept {
  // Without a format, to_chars gives the shortest form that reads back the
  // same, fixed or scientific as printf would write it, whichever is shorter.
  return std::to_chars(at, at + longest_exact_number_text, value).ptr;
}

} // namespace console
