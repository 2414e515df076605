// Test parameters printed as readable, shell-safe test names.
#pragma once

#include <string>
#include <string_view>

namespace test_support {

// Blanks and line ends become '_', other unprintable bytes '?'.
inline std::string printable(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
      shown += '_';
    } else if (byte < 0x21 || byte >= 0x7f || c == '"' || c == '\\' || c == ';') {
      shown += '?';
    } else {
      shown += c;
    }
  }
  return shown.substr(0, 60);
}

} // namespace test_support
