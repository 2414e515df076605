#include "fuzzy/rules/input_degrees.hpp"

#include <algorithm>
#include <optional>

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
  return piece_between(*(first - 1), *first);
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

void add_stretch(const ControllerVariable &input, std::optional<double> upper,
                 InputDegreeTable &table) {
  for (std::size_t t = 0; t < input.terms.size(); ++t) {
    double constant = 0.0;
    if (const std::optional<TermPiece> piece = piece_on_stretch(input.terms[t], upper, constant)) {
      table.live.push_back({t, *piece});
    }
    table.rows.push_back(constant);
  }
  table.first_live.push_back(table.live.size());
}

} // namespace

InputDegreeTable make_input_table(const ControllerVariable &input) {
  InputDegreeTable table;
  table.breaks = breaks_of(input);
  // A quarter of a million degrees (2 MB) is far beyond any controller
  // written by hand; past it the terms are searched one by one.
  constexpr std::size_t most_tabled = std::size_t{1} << 18;
  const std::size_t rows = 2 * table.breaks.size() + 1;
  if (input.terms.size() > most_tabled / rows) {
    table.breaks.clear();
    return table;
  }
  table.rows.reserve(rows * input.terms.size());
  table.first_live.push_back(0);
  for (const double b : table.breaks) {
    add_stretch(input, b, table);
    for (const Term &term : input.terms) {
      table.rows.push_back(term_degree(term, b));
    }
  }
  add_stretch(input, std::nullopt, table);
  table.tabled = true;
  return table;
}

void input_degrees(const InputDegreeTable &table, const ControllerVariable &input, double x,
                   double *degrees) noexcept {
  const std::size_t terms = input.terms.size();
  if (!table.tabled) {
    for (std::size_t t = 0; t < terms; ++t) {
      degrees[t] = term_degree(input.terms[t], x);
    }
    return;
  }
  const double *const breaks = table.breaks.data();
  const std::size_t count = table.breaks.size();
  const auto k = static_cast<std::size_t>(std::lower_bound(breaks, breaks + count, x) - breaks);
  const bool at_break = k < count && breaks[k] == x;
  const double *const row = table.rows.data() + (2 * k + (at_break ? 1 : 0)) * terms;
  for (std::size_t t = 0; t < terms; ++t) {
    degrees[t] = row[t];
  }
  if (at_break) {
    return;
  }
  const LivePiece *const end = table.live.data() + table.first_live[k + 1];
  for (const LivePiece *l = table.live.data() + table.first_live[k]; l != end; ++l) {
    degrees[l->term] = l->piece.top - l->piece.drop * (x - l->piece.anchor) / l->piece.span;
  }
}

} // namespace fuzzy
