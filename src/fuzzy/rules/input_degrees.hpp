// An input's degrees in all of its terms at once, from one search: between
// two corners of any of its terms, every term is a constant or one linear
// piece, so each stretch between them carries its terms' pieces ready made.
// Where every term is a peak (a shoulder, a triangle, a trapezoid) and they
// have few sides, each degree is computed from its sides with no search.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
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

// A side of a peak, a term whose degrees rise from 0 to 1 and fall back to
// 0: 1 - (x - anchor) / span, anchored at the side's corner of degree 1, as
// TermPiece does it (span < 0 for a rise). Run on past the side's piece, the
// same arithmetic gives 1 or more towards the peak and 0 or less away from
// it, where the term is 1 and 0, so the term's degree is its sides' least,
// held within 0 and 1.
struct PeakSide {
  std::size_t term;
  double anchor;
  double span;
};

// Where x falls among an input's breaks, found with no search: the span from
// the first break to the last is cut into buckets of one width, each holding
// at most one break, `inside` (infinity where none). x's bucket is computed
// as each break's was, and that arithmetic never decreases as x grows, so
// every break in an earlier bucket is below x and every one in a later bucket
// above it. With the count of breaks in the buckets before it, x finds its
// stretch in one comparison.
struct BreakBucket {
  std::size_t below;
  double inside;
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
  // For more than 16 breaks, and none where they lie too close together for
  // buckets of one width: those are searched, and 16 or fewer counted, which
  // takes a query less time than its bucket's arithmetic and load.
  std::vector<BreakBucket> buckets;
  double bucket_origin = 0.0;
  double bucket_scale = 0.0;
  // The buckets' bounds, read from here and not written as constants: GCC
  // then clamps with maxsd and minsd, where for a constant 0 it branches.
  double first_bucket = 0.0;
  double last_bucket = 0.0;
  // Where `peaks`, `rows` is one row of 1s and the degrees come from `sides`.
  // For as many sides as twice the live pieces of a stretch or fewer, that
  // takes a query less time than finding the stretch.
  bool peaks = false;
  std::vector<PeakSide> sides;
  // 0, read from here as the buckets' bounds are, for maxsd.
  double no_degree = 0.0;
};

// The bucket of x; x is finite.
inline std::size_t bucket_of(const InputDegreeTable &table, double x) noexcept {
  const double u = (x - table.bucket_origin) * table.bucket_scale;
  // From 0 to last_bucket, a value a std::int64_t holds, so the conversion is
  // defined; signed, since x86 converts those in one instruction.
  return static_cast<std::size_t>(
      static_cast<std::int64_t>(std::min(std::max(u, table.first_bucket), table.last_bucket)));
}

// `by_peaks` false tables an input of peaks by its stretches too, so that a
// test can take that way.
InputDegreeTable make_input_table(const ControllerVariable &input, bool by_peaks = true);

// Up to this many terms, a row is copied whole, with no loop: the rows have
// room for it after the last.
constexpr std::size_t whole_row = 4;

// The room input_degrees writes in for an input of `terms` terms: a degree
// for each, a spare one, and enough for a whole row.
constexpr std::size_t degree_room(std::size_t terms) noexcept {
  return std::max(terms + 1, whole_row);
}

inline void copy_row(const double *row, std::size_t terms, double *degrees) noexcept {
  if (terms <= whole_row) {
    for (std::size_t t = 0; t < whole_row; ++t) {
      degrees[t] = row[t];
    }
  } else {
    for (std::size_t t = 0; t < terms; ++t) {
      degrees[t] = row[t];
    }
  }
}

// The degrees term by term, for an input with no table.
void searched_degrees(const ControllerVariable &input, double x, double *degrees) noexcept;

// degrees[t] = term_degree(input.terms[t], x), bit for bit, for finite x.
// `degrees` has degree_room(terms) of room; past the terms' own degrees, what
// is left there is undefined.
// Inline, so that the loop over the inputs shares what each call would set up.
inline void input_degrees(const InputDegreeTable &table, const ControllerVariable &input, double x,
                          double *degrees) noexcept {
  const std::size_t terms = table.terms;
  if (table.peaks) {
    copy_row(table.rows.data(), terms, degrees);
    // No side is NaN or -0, so the picks of std::max and std::min (maxsd,
    // minsd) are the real values' greatest and least.
    for (const PeakSide &s : table.sides) {
      const double side = std::max(table.no_degree, 1.0 - (x - s.anchor) / s.span);
      degrees[s.term] = std::min(degrees[s.term], side);
    }
    return;
  }
  if (!table.tabled) {
    searched_degrees(input, x, degrees);
    return;
  }
  std::size_t k = 0;
  if (!table.buckets.empty()) {
    const BreakBucket &bucket = table.buckets[bucket_of(table, x)];
    // x can equal no break but the one in its bucket.
    if (bucket.inside == x) {
      copy_row(table.rows.data() + (2 * bucket.below + 1) * terms, terms, degrees);
      return;
    }
    k = bucket.below + (bucket.inside < x ? std::size_t{1} : std::size_t{0});
  } else {
    const double *const breaks = table.breaks.data();
    const std::size_t count = table.breaks.size();
    // A few breaks are counted with no branch to mispredict; many that no
    // buckets part are searched.
    if (count <= 16) {
      for (std::size_t i = 0; i < count; ++i) {
        k += breaks[i] < x ? std::size_t{1} : std::size_t{0};
      }
    } else {
      k = static_cast<std::size_t>(std::lower_bound(breaks, breaks + count, x) - breaks);
    }
    if (k < count && breaks[k] == x) {
      copy_row(table.rows.data() + (2 * k + 1) * terms, terms, degrees);
      return;
    }
  }
  const double *const row = table.rows.data() + 2 * k * terms;
  const LivePiece *const live = table.live.data() + k * table.live_per_stretch;
  copy_row(row, terms, degrees);
  // As many pieces on every stretch, so that the loop runs alike each time.
  for (const LivePiece *l = live; l != live + table.live_per_stretch; ++l) {
    degrees[l->term] = l->piece.top - l->piece.drop * (x - l->piece.anchor) / l->piece.span;
  }
}

} // namespace fuzzy
