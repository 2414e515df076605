// An input's degrees in all of its terms at once, from one search: between
// two corners of any of its terms, every term is a constant or one linear
// piece, so each stretch between them carries its terms' pieces ready made.
#pragma once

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
  std::vector<double> breaks; // every corner of every term, sorted, each once
  std::vector<double> rows;
  std::size_t live_per_stretch = 0;
  std::vector<LivePiece> live;
};

InputDegreeTable make_input_table(const ControllerVariable &input);

// degrees[t] = term_degree(input.terms[t], x), bit for bit, for finite x.
// `degrees` has room for one more, the spare, which is left undefined.
void input_degrees(const InputDegreeTable &table, const ControllerVariable &input, double x,
                   double *degrees) noexcept;

} // namespace fuzzy
