// An input's degrees in all of its terms at once, from one search: between
// two corners of any of its terms, every term is a constant or one linear
// piece, so each stretch between them carries its terms' pieces ready made.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "fuzzy/rules/controller.hpp"

namespace fuzzy {

// A term's degree on a stretch, top - drop * (x - anchor) / span: the
// arithmetic term_degree does on the piece, its higher end as the anchor.
// A constant c is {c, 0, 0, 1}.
struct TermPiece {
  double top;
  double drop;
  double anchor;
  double span;
};

struct LivePiece {
  std::size_t term;
  TermPiece piece;
};

// `rows` holds one row of degrees, a degree for each term, for each stretch
// and each break: row 2k is the open stretch below breaks[k] (row 2K the one
// above the last), row 2k + 1 the break itself. A stretch's row holds its
// constant terms; its live pieces, live_per_stretch of them from
// live[k * live_per_stretch], give the others. A stretch with fewer has
// pieces that give the spare degree, one past the terms', a 0.
struct InputDegreeTable {
  bool tabled = false;        // false for an input too large to table: term by term
  std::size_t terms = 0;      // the input's, kept here to spare a division by a Term's size
  std::vector<double> breaks; // every corner of every term, sorted, each once
  std::vector<double> rows;
  std::size_t live_per_stretch = 0;
  std::vector<LivePiece> live;
};

InputDegreeTable make_input_table(const ControllerVariable &input);

// The degrees term by term, for an input with no table.
void searched_degrees(const ControllerVariable &input, double x, double *degrees) noexcept;

// degrees[t] = term_degree(input.terms[t], x), bit for bit, for finite x.
// `degrees` has room for one more, the spare, which is left undefined.
// Inline, so that the loop over the inputs shares what each call would set up.
inline void input_degrees(const InputDegreeTable &table, const ControllerVariable &input, double x,
                          double *degrees) noexcept {
  const std::size_t terms = table.terms;
  if (!table.tabled) {
    searched_degrees(input, x, degrees);
    return;
  }
  const double *const breaks = table.breaks.data();
  const std::size_t count = table.breaks.size();
  // A few breaks are counted with no branch to mispredict; many are searched.
  std::size_t k = 0;
  if (count <= 16) {
    for (std::size_t i = 0; i < count; ++i) {
      k += breaks[i] < x ? std::size_t{1} : std::size_t{0};
    }
  } else {
    k = static_cast<std::size_t>(std::lower_bound(breaks, breaks + count, x) - breaks);
  }
  const bool at_break = k < count && breaks[k] == x;
  const double *const row = table.rows.data() + (2 * k + (at_break ? 1 : 0)) * terms;
  for (std::size_t t = 0; t < terms; ++t) {
    degrees[t] = row[t];
  }
  if (at_break) {
    return;
  }
  // As many pieces on every stretch, so that the loop runs alike each time.
  const LivePiece *const first = table.live.data() + k * table.live_per_stretch;
  for (const LivePiece *l = first; l != first + table.live_per_stretch; ++l) {
    degrees[l->term] = l->piece.top - l->piece.drop * (x - l->piece.anchor) / l->piece.span;
  }
}

} // namespace fuzzy
