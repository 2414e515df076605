#include "fuzzy/rules/input_degrees.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <utility>

#include "fuzzy/rules/controller_evaluation.hpp"

namespace fuzzy {
namespace {

// The piece from p to q (p.x < q.x) as term_degree computes on it: from q,
// q.x - x is -(x - q.x), and the sign moves to the span, both exactly.
TermPiece piece_between(const TermPoint &p, const TermPoint &q) noexcept {
  if (p.y >= q.y) {
    return {p.y, p.y - q.y, p.x, q.x - p.x};
  }
  return {q.y, q.y - p.y, q.x, -(q.x - p.x)};
}

// A term on the stretch below `upper`, or above every break: a constant, or
// the piece whose ends are the corners on either side. No corner of the term
// lies within the stretch, so every x of it finds the same ones.
std::optional<TermPiece> piece_on_stretch(const Term &term, std::optional<double> upper,
                                          double &constant) noexcept {
  const std::vector<TermPoint> &points = term.points;
  if (points.empty() || term.singleton) {
    constant = 0.0;
    return std::nullopt;
  }
  const auto first = upper ? std::lower_bound(points.begin(), points.end(), *upper,
                                              [](const TermPoint &p, double v) { return p.x < v; })
                           : points.end();
  if (first == points.begin() || first == points.end()) {
    constant = first == points.begin() ? points.front().y : points.back().y;
    return std::nullopt;
  }
  const TermPoint &p = *(first - 1);
  const TermPoint &q = *first;
  // On a level piece of finite width, x - p.x is finite and the drop 0: the
  // degree is p.y itself.
  if (p.y == q.y && std::isfinite(q.x - p.x)) {
    constant = p.y;
    return std::nullopt;
  }
  return piece_between(p, q);
}

std::vector<double> breaks_of(const ControllerVariable &input) {
  std::vector<double> breaks;
  for (const Term &term : input.terms) {
    for (const TermPoint &p : term.points) {
      breaks.push_back(p.x);
    }
  }
  std::sort(breaks.begin(), breaks.end());
  breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
  return breaks;
}

// A stretch's row of constants, and its live pieces, their count made up to
// `live` with pieces that write 0 to the spare degree.
void add_stretch(const ControllerVariable &input, std::optional<double> upper, std::size_t live,
                 InputDegreeTable &table) {
  const std::size_t first = table.live.size();
  for (std::size_t t = 0; t < input.terms.size(); ++t) {
    double constant = 0.0;
    if (const std::optional<TermPiece> piece = piece_on_stretch(input.terms[t], upper, constant)) {
      table.live.push_back({t, *piece});
    }
    table.rows.push_back(constant);
  }
  while (table.live.size() < first + live) {
    table.live.push_back({input.terms.size(), {0.0, 0.0, 0.0, 1.0}});
  }
}

// The most live pieces on one stretch.
std::size_t most_live(const ControllerVariable &input, std::span<const double> breaks) noexcept {
  std::size_t most = 0;
  for (std::size_t k = 0; k <= breaks.size(); ++k) {
    const std::optional<double> upper =
        k < breaks.size() ? std::optional<double>(breaks[k]) : std::nullopt;
    std::size_t live = 0;
    for (const Term &term : input.terms) {
      double constant = 0.0;
      live += piece_on_stretch(term, upper, constant) ? std::size_t{1} : std::size_t{0};
    }
    most = std::max(most, live);
  }
  return most;
}

constexpr double no_break = std::numeric_limits<double>::infinity();

// `count` buckets over the breaks' span, each break in the one bucket_of
// finds for it; none where a bucket would hold two.
std::vector<BreakBucket> buckets_of(InputDegreeTable &table, std::size_t count) {
  table.bucket_origin = table.breaks.front();
  table.bucket_scale = static_cast<double>(count) / (table.breaks.back() - table.breaks.front());
  table.last_bucket = static_cast<double>(count - 1);
  std::vector<BreakBucket> buckets(count, {0, no_break});
  for (const double b : table.breaks) {
    BreakBucket &bucket = buckets[bucket_of(table, b)];
    if (bucket.inside != no_break) {
      return {};
    }
    bucket.inside = b;
  }
  std::size_t below = 0;
  for (BreakBucket &bucket : buckets) {
    bucket.below = below;
    below += bucket.inside != no_break ? std::size_t{1} : std::size_t{0};
  }
  return buckets;
}

// For more than 16 breaks, the fewest buckets, up to 64 for each break and
// 16384 in all (256 kB), that hold one break each; none where the breaks are
// closer than that allows.
void add_buckets(InputDegreeTable &table) {
  const std::size_t count = table.breaks.size();
  const double span = count < 2 ? 0.0 : table.breaks.back() - table.breaks.front();
  if (count <= 16 || !(std::isfinite(span) && std::isfinite(static_cast<double>(count) / span))) {
    return;
  }
  constexpr std::size_t most_buckets = std::size_t{1} << 14;
  for (std::size_t buckets = count; buckets <= std::min(64 * count, most_buckets); buckets *= 2) {
    table.buckets = buckets_of(table, buckets);
    if (!table.buckets.empty()) {
      return;
    }
  }
}

// A degree of 0 with its sign: a foot of -0 is held as it is, which a side
// cannot give.
bool is_zero(double y) noexcept { return y == 0.0 && !std::signbit(y); }

// The corners' degrees: 0s, then 1s (at least one), then 0s.
bool degrees_peak(const std::vector<TermPoint> &points) noexcept {
  std::size_t i = 0;
  while (i < points.size() && is_zero(points[i].y)) {
    ++i;
  }
  const std::size_t first_one = i;
  while (i < points.size() && points[i].y == 1.0) {
    ++i;
  }
  if (i == first_one) {
    return false;
  }
  while (i < points.size() && is_zero(points[i].y)) {
    ++i;
  }
  return i == points.size();
}

// Every corner finite, and every piece of a finite width greater than 0: no
// vertical edge, and no side whose span is infinite.
bool pieces_finite(const std::vector<TermPoint> &points) noexcept {
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!std::isfinite(points[i].x)) {
      return false;
    }
    if (i > 0 && !(points[i].x > points[i - 1].x && std::isfinite(points[i].x - points[i - 1].x))) {
      return false;
    }
  }
  return true;
}

// A peak's sides: from its first corner of degree 1 back to the 0 before it,
// and from its last on to the 0 after it. term_degree takes a rise as
// 1 - (top - x) / (top - foot), which is 1 - (x - top) / -(top - foot) to
// the bit, and a fall as 1 - (x - top) / (foot - top). That arithmetic never
// decreases towards the top: past a side's foot it gives 0 or less, past its
// top 1 or more, and never -0. Where one side is below 1 the other is 1 or
// more, so the least of a term's sides and 1, held at 0 or more, is
// term_degree's double at every finite x.
bool add_peak_sides(const Term &term, std::size_t t, std::vector<PeakSide> &sides) {
  const std::vector<TermPoint> &points = term.points;
  if (term.singleton || !degrees_peak(points) || !pieces_finite(points)) {
    return false;
  }
  const auto one = [](const TermPoint &p) { return p.y == 1.0; };
  const auto top = std::find_if(points.begin(), points.end(), one);
  const auto end = std::find_if_not(top, points.end(), one);
  // Both pieces have a top and a drop of 1, and a drop of 1 times x's
  // distance from the anchor is that distance: a side keeps the anchor and
  // the span alone.
  if (top != points.begin()) {
    const TermPiece rise = piece_between(*(top - 1), *top);
    sides.push_back({t, rise.anchor, rise.span});
  }
  if (end != points.end()) {
    const TermPiece fall = piece_between(*(end - 1), *end);
    sides.push_back({t, fall.anchor, fall.span});
  }
  return true;
}

// An input whose terms are all peaks, with at most twice the sides of the
// live pieces a stretch has: a row of 1s and the sides.
bool add_peaks(const ControllerVariable &input, InputDegreeTable &table) {
  std::vector<PeakSide> sides;
  for (std::size_t t = 0; t < input.terms.size(); ++t) {
    if (!add_peak_sides(input.terms[t], t, sides)) {
      return false;
    }
  }
  if (sides.size() > 2 * table.live_per_stretch) {
    return false;
  }
  table.sides = std::move(sides);
  table.rows.assign(degree_room(table.terms), 1.0);
  table.peaks = true;
  table.tabled = true;
  return true;
}

} // namespace

InputDegreeTable make_input_table(const ControllerVariable &input, bool by_peaks) {
  InputDegreeTable table;
  table.terms = input.terms.size();
  table.breaks = breaks_of(input);
  // A quarter of a million degrees (2 MB) is far beyond any controller
  // written by hand; past it the terms are searched one by one.
  constexpr std::size_t most_tabled = std::size_t{1} << 18;
  const std::size_t rows = 2 * table.breaks.size() + 1;
  if (input.terms.size() > most_tabled / rows) {
    table.breaks.clear();
    return table;
  }
  table.live_per_stretch = most_live(input, table.breaks);
  if (by_peaks && add_peaks(input, table)) {
    return table;
  }
  table.rows.reserve(rows * input.terms.size());
  table.live.reserve((table.breaks.size() + 1) * table.live_per_stretch);
  for (const double b : table.breaks) {
    add_stretch(input, b, table.live_per_stretch, table);
    for (const Term &term : input.terms) {
      table.rows.push_back(term_degree(term, b));
    }
  }
  add_stretch(input, std::nullopt, table.live_per_stretch, table);
  add_buckets(table);
  table.rows.insert(table.rows.end(), whole_row, 0.0);
  table.tabled = true;
  return table;
}

void searched_degrees(const ControllerVariable &input, double x, double *degrees) noexcept {
  for (std::size_t t = 0; t < input.terms.size(); ++t) {
    degrees[t] = term_degree(input.terms[t], x);
  }
}

} // namespace fuzzy
