// One line of --csv input split into its fields as its bytes arrive, so that
// a line of any length, even one that never ends, takes bounded memory.
//
// Fields are separated by a comma or by blanks (spaces, tabs), and a comma
// with blanks around it is one separator; blanks at either end of the line are
// no field. A comma with no field before it (at the start, after another
// comma) or after it (at the end) stands for an empty field. Line ends are the
// caller's: no byte taken here ends a line.
//
// Each column of a line is one of the query's fields (speed, distance, brake)
// or skipped: by default the first columns, in order; after a header, as it
// named them. A first line that may be a header has each field looked at as
// it ends: whether it is a number, and which of the query's names it is.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/input/token_reader.hpp"

namespace console {

// A query is one field for each of speed, distance and brake; a crisp query
// the first two alone.
inline constexpr std::size_t query_field_count = 3;
inline constexpr std::size_t crisp_field_count = 2;

// The columns a header may name, those of the query among them.
inline constexpr std::size_t max_columns = 256;

// A column that is none of the query's fields.
inline constexpr std::uint8_t skipped_column = 0xff;

// What a header said: how many columns a row has, and for each, the query's
// field it holds, or skipped_column.
struct ColumnMap {
  std::size_t count;
  std::array<std::uint8_t, max_columns> fields;
};

enum class LineFault {
  none,
  too_many_fields, // a field after the last column began
  too_long,        // a field of the query ran past max_number_length bytes
};

struct QueryLine {
  // The query's fields as read: each within the bytes last taken, until
  // keep_fields copies it into `kept`, and there once it continues in later
  // bytes. The field a too_long fault names shows at least its first
  // max_number_length + 1 bytes. The last one holds the other columns of a
  // line that may be a header, one at a time.
  std::array<std::string_view, query_field_count + 1> fields;
  std::array<TokenBuffer, query_field_count + 1> kept;
  const ColumnMap *columns; // null: the first column_count columns, in order
  std::size_t column_count; // the columns a row has
  std::size_t field_count;  // fields begun so far, at most column_count + 1
  std::size_t open_field;   // where the bytes of the field being read go
  bool in_field;            // the last byte belonged to a field
  bool after_comma;         // a comma, and no field since
  LineFault fault;
  std::size_t faulty_field; // for too_long: the query's field
  // While the line may yet be a header: until one of its fields is a number.
  bool may_be_header;
  std::size_t fields_looked_at;
  // For each column looked at: which of the query's names it is (0 speed,
  // 1 distance, 2 brake, without regard to case), or skipped_column.
  std::array<std::uint8_t, max_columns> names;
};

// Ready for the bytes of a new line whose first `column_count` columns are
// the query's fields, in order.
void start_line(QueryLine &line, std::size_t column_count = query_field_count) noexcept;

// The same for a line whose columns `columns` says, which must outlive it.
void start_mapped_line(QueryLine &line, const ColumnMap &columns) noexcept;

// The same for a first line, which is a header if none of its fields is a
// number; until one is, it may have up to max_columns fields.
void start_first_line(QueryLine &line, std::size_t column_count = query_field_count) noexcept;

// Takes bytes of the line, none of them its line end. True when the line has
// just become faulty, which no later byte changes: what follows on the line
// is then passed over without a look. The fields may point into `bytes`:
// call keep_fields before those bytes change while the line goes on.
bool take_bytes(QueryLine &line, std::string_view bytes) noexcept;

// Copies the fields that still point into the bytes last taken into the line
// itself, for a line that continues in bytes yet to come.
void keep_fields(QueryLine &line) noexcept;

// Closes the line at its end (a line end, or the end of the input). True when
// that made it faulty: a trailing comma that stands for one field too many.
bool end_line(QueryLine &line) noexcept;

// True for a whole first line that is a header: it has fields, none of them
// a number, and no fault.
bool is_header(const QueryLine &line) noexcept;

// The bytes read of the query's field `i`.
std::string_view field_text(const QueryLine &line, std::size_t i) noexcept;

} // namespace console
