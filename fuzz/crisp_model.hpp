// The crisp brake level as both fuzzers' models find it, apart from the
// program's closed form: the strengths from the sets, the largest degree from
// which strength is the larger, and the centroid and bisector by the
// trapezoid rule on a fine grid, so that a level is known to about 1e-6. The
// output that holds such levels is matched piece by piece: text exactly, a
// number within a tolerance, some lines only counted.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzzy/fuzzy_sets.hpp"

namespace model {

enum class Method { centroid, bisector, mom, som, lom };

inline constexpr std::string_view method_names[] = {"centroid", "bisector", "mom", "som", "lom"};

struct Strengths {
  double speed_20, distance_700, rule1;
  double speed_28, distance_500, rule2;
};

inline Strengths strengths(double speed, double distance) {
  Strengths w{fuzzy::speed_20(speed), fuzzy::distance_700(distance), 0,
              fuzzy::speed_28(speed), fuzzy::distance_500(distance), 0};
  w.rule1 = w.distance_700 >= w.speed_20 ? w.speed_20 : w.distance_700;
  w.rule2 = w.distance_500 >= w.speed_28 ? w.speed_28 : w.distance_500;
  return w;
}

inline std::optional<double> crisp_level(const Strengths &w, Method method) {
  if (!(w.rule1 > 0) && !(w.rule2 > 0)) {
    return std::nullopt;
  }
  // Each scaled triangle peaks at its own peak; the larger strength wins.
  const double smallest = w.rule1 >= w.rule2 ? 4 : 5;
  const double largest = w.rule2 >= w.rule1 ? 5 : 4;
  switch (method) {
  case Method::som:
    return smallest;
  case Method::lom:
    return largest;
  case Method::mom:
    return (smallest + largest) / 2;
  case Method::centroid:
  case Method::bisector:
    break;
  }
  constexpr int steps = 5 * 1024;
  constexpr double from = 2;
  constexpr double h = 5.0 / steps;
  const auto mui = [&](double x) {
    return std::max(w.rule1 * fuzzy::brake_4(x), w.rule2 * fuzzy::brake_5(x));
  };
  std::vector<double> running(steps + 1, 0.0);
  double moment = 0;
  for (int i = 0; i < steps; ++i) {
    const double a = from + i * h;
    const double b = a + h;
    running[static_cast<std::size_t>(i) + 1] =
        running[static_cast<std::size_t>(i)] + h * (mui(a) + mui(b)) / 2;
    moment += h * (a * mui(a) + b * mui(b)) / 2;
  }
  const double area = running[steps];
  if (method == Method::centroid) {
    return moment / area;
  }
  for (int i = 0; i < steps; ++i) {
    const double before = running[static_cast<std::size_t>(i)];
    const double after = running[static_cast<std::size_t>(i) + 1];
    if (after >= area / 2 && after > before) {
      return from + i * h + h * (area / 2 - before) / (after - before);
    }
  }
  std::abort(); // half the area never reached
}

// What the output must hold, piece by piece.
struct Piece {
  enum class Kind { text, number, lines, blanks } kind;
  std::string text;      // for text
  double number = 0;     // for number: the value, to within number_tolerance
  std::size_t count = 0; // for lines: how many whole lines, whatever they say
};

// Six significant digits of a level from 0 to 10, and the model's own error.
inline constexpr double number_tolerance = 1e-5;

struct Pieces {
  std::vector<Piece> list;
  void text(std::string_view t) {
    if (!list.empty() && list.back().kind == Piece::Kind::text) {
      list.back().text += t;
    } else {
      list.push_back({Piece::Kind::text, std::string(t)});
    }
  }
  void number(double n) { list.push_back({Piece::Kind::number, {}, n}); }
  void lines(std::size_t n) { list.push_back({Piece::Kind::lines, {}, 0, n}); }
  void blanks() { list.push_back({Piece::Kind::blanks}); }
};

// Each matcher takes its piece at `at` and moves past it; false when `out`
// does not hold it there.
inline bool match_number(std::string_view out, std::size_t &at, double number) {
  const std::size_t end = out.find_first_not_of("0123456789.e+-", at);
  const std::string text(out.substr(at, end - at));
  char *parsed_end = nullptr;
  const double value = std::strtod(text.c_str(), &parsed_end);
  if (text.empty() || *parsed_end != '\0' || !(std::fabs(value - number) <= number_tolerance)) {
    return false;
  }
  // Written as the stream's default format writes the value it holds.
  std::ostringstream again;
  again << value;
  at = end == std::string_view::npos ? out.size() : end;
  return again.str() == text;
}

inline bool match_lines(std::string_view out, std::size_t &at, std::size_t count) {
  for (std::size_t n = 0; n < count; ++n) {
    const std::size_t end = out.find('\n', at);
    if (end == std::string_view::npos) {
      return false;
    }
    at = end + 1;
  }
  return true;
}

inline bool match_blanks(std::string_view out, std::size_t &at) {
  const std::size_t end = out.find_first_not_of(' ', at);
  if (end == at || end == std::string_view::npos) {
    return false;
  }
  at = end;
  return true;
}

inline bool match_piece(std::string_view out, std::size_t &at, const Piece &piece) {
  switch (piece.kind) {
  case Piece::Kind::text:
    if (out.substr(at, piece.text.size()) != piece.text) {
      return false;
    }
    at += piece.text.size();
    return true;
  case Piece::Kind::number:
    return match_number(out, at, piece.number);
  case Piece::Kind::lines:
    return match_lines(out, at, piece.count);
  case Piece::Kind::blanks:
    return match_blanks(out, at);
  }
  return false;
}

// True when `out` is exactly what the pieces say.
inline bool matches(std::string_view out, const Pieces &expected) {
  std::size_t at = 0;
  for (const Piece &piece : expected.list) {
    if (!match_piece(out, at, piece)) {
      return false;
    }
  }
  return at == out.size();
}

} // namespace model
