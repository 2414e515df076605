// The parts of the program's output that both fuzzers' models write their
// own way: a value in full, one rule at a point from the sets, and what a
// message says of a rejected token.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "console/input/number_token.hpp"
#include "fuzzy/fuzzy_sets.hpp"

namespace model {

// The shortest text that reads back as exactly `value`, fixed or with an
// exponent as printf writes them, whichever is shorter (fixed on a tie):
// found by trying each precision in turn.
inline std::string shortest_text(double value) {
  std::array<char, 40> scientific{};
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(scientific.data(), scientific.size(), "%.*e", digits - 1, value);
    const double back = std::strtod(scientific.data(), nullptr);
    if (back == value && std::signbit(back) == std::signbit(value)) {
      break;
    }
  }
  const std::string sci = scientific.data();
  const bool negative = sci[0] == '-';
  const std::size_t e = sci.find('e');
  std::string mantissa = sci.substr(negative ? 1 : 0, e - (negative ? 1 : 0));
  mantissa.erase(std::remove(mantissa.begin(), mantissa.end(), '.'), mantissa.end());
  const int exponent = std::atoi(sci.c_str() + e + 1);
  std::string fixed = negative ? "-" : "";
  if (exponent >= 0) {
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    if (mantissa.size() <= whole) {
      // A whole number: written in full, its exact value, the closest of all
      // the texts of that length that read back as it.
      std::array<char, 330> exact{};
      std::snprintf(exact.data(), exact.size(), "%.0f", std::fabs(value));
      fixed += exact.data();
    } else {
      fixed += mantissa.substr(0, whole) + "." + mantissa.substr(whole);
    }
  } else {
    fixed += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + mantissa;
  }
  return fixed.size() <= sci.size() ? fixed : sci;
}

// One rule at one point, straight from the sets, without the tables, and as
// --explain shows it.
inline double rule_at(int rule, double s, double d, double b, std::ostringstream *shown) {
  const double speed = rule == 1 ? fuzzy::speed_20(s) : fuzzy::speed_28(s);
  const double distance = rule == 1 ? fuzzy::distance_700(d) : fuzzy::distance_500(d);
  const double brake = rule == 1 ? fuzzy::brake_4(b) : fuzzy::brake_5(b);
  const double output = (distance >= speed ? speed : distance) * brake;
  if (shown != nullptr) {
    *shown << "  rule " << rule << ": min(speed_" << (rule == 1 ? 20 : 28) << ' ' << speed
           << ", distance_" << (rule == 1 ? 700 : 500) << ' ' << distance << ") * brake_"
           << (rule == 1 ? 4 : 5) << ' ' << brake << " = " << output << '\n';
  }
  return output;
}

// What a message says of a rejected token, from its name on, quoted and
// escaped here without the program's own quoting.
inline std::string rejected_value(std::string_view name, std::string_view token,
                                  console::Reading reading) {
  constexpr std::size_t stored = 1025; // the reader keeps one byte past the longest number
  constexpr std::size_t shown = 40;
  const std::string_view kept = token.substr(0, stored);
  std::string line(name);
  line.append(": \"");
  for (const char c : kept.substr(0, shown)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7f) {
      std::array<char, 5> hex{};
      std::snprintf(hex.data(), hex.size(), "\\x%02x", byte);
      line += hex.data();
    } else {
      line += (c == '"' || c == '\\') ? std::string{'\\', c} : std::string{c};
    }
  }
  line += kept.size() > shown ? "\"..." : "\"";
  if (token.size() > stored - 1) {
    line += " is too long to be a number";
  } else if (reading == console::Reading::out_of_range) {
    line += " is out of range for a double";
  } else {
    line += " is not a number";
  }
  return line;
}

} // namespace model
