// Comparing names as a user types them: without regard to the case of ASCII
// letters, as the command line's methods and a CSV header's columns are.
#pragma once

#include <algorithm>
#include <string_view>

namespace console {

constexpr char lower_ascii(char c) noexcept {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool same_letters(std::string_view a, std::string_view b) noexcept {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return lower_ascii(x) == lower_ascii(y); });
}

} // namespace console
