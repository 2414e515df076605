// One line of --csv input split into its fields as its bytes arrive, so that
// a line of any length, even one that never ends, takes bounded memory.
//
// Fields are separated by a comma or by blanks (spaces, tabs; a CR counts as
// one, so CR LF ends a line as LF does), and a comma with blanks around it is
// one separator; blanks at either end of the line are no field. A comma with
// no field before it (at the start, after another comma) or after it (at the
// end) stands for an empty field.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "console/token_reader.hpp"

namespace console {

// A query is one field for each of speed, distance and brake; a crisp query
// the first two alone.
inline constexpr std::size_t query_field_count = 3;

enum class LineFault {
  none,
  too_many_fields, // a field after the last one a query has began
  too_long,        // a field ran past max_number_length bytes
};

struct QueryLine {
  // The first three fields as read: each within the bytes last taken, until
  // keep_fields copies it into `kept`, and there once it continues in later
  // bytes. The field a too_long fault names shows at least its first
  // max_number_length + 1 bytes.
  std::array<std::string_view, query_field_count> fields;
  std::array<TokenBuffer, query_field_count> kept;
  std::size_t field_limit; // the fields a query has, at most query_field_count
  std::size_t field_count; // fields begun so far, at most field_limit + 1
  bool in_field;           // the last byte belonged to a field
  bool after_comma;        // a comma, and no field since
  LineFault fault;
  std::size_t faulty_field; // for too_long: its index
};

// Ready for the bytes of a new line of queries of `field_limit` fields.
void start_line(QueryLine &line, std::size_t field_limit = query_field_count) noexcept;

// Takes bytes of the line, none of them its line end. True when the line has
// just become faulty, which no later byte changes: what follows on the line
// is then passed over without a look. The fields may point into `bytes`:
// call keep_fields before those bytes change while the line goes on.
bool take_bytes(QueryLine &line, std::string_view bytes) noexcept;

// Copies the fields that still point into the bytes last taken into the line
// itself, for a line that continues in bytes yet to come.
void keep_fields(QueryLine &line) noexcept;

// Closes the line at its end (a line end, or the end of the input). True when
// that made it faulty: a trailing comma that stands for a fourth field.
bool end_line(QueryLine &line) noexcept;

// The bytes read of field `i`.
std::string_view field_text(const QueryLine &line, std::size_t i) noexcept;

} // namespace console
