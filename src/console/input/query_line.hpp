// One line of --csv input split into its fields as its bytes arrive, so that
// a line of any length, even one that never ends, takes bounded memory.
//
// By default fields are separated by a comma or by blanks (spaces, tabs), and
// a comma with blanks around it is one separator; blanks at either end of the
// line are no field. Delimited by a comma, a semicolon or a tab instead, as a
// spreadsheet writes CSV, only that byte separates fields, and a blank inside
// a field is part of it, those around it trimmed. Either way a separator with
// no field before it (at the start, after another) or after it (at the end)
// stands for an empty field, and a field that begins with a double quote is
// quoted: up to the next quote that is not doubled, every byte is the field's,
// separators and line ends too, and "" stands for one quote. Line ends are
// the caller's: no byte taken here ends a line, and in_quotes says whether
// one that comes now belongs to the field.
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

// What separates the fields of a line.
enum class Separator : std::uint8_t { blanks_or_comma, comma, semicolon, tab };

// The bytes a line's other columns may hold, with --keep-columns.
inline constexpr std::size_t other_columns_room = std::size_t{1} << 16U;

// With --keep-columns: the text of each column that is none of the query's
// fields, one after another in `bytes`: a quoted field's unquoted, any other
// as it stands on the line, blanks around it included.
struct OtherColumns {
  char *bytes; // other_columns_room of them
  std::size_t length;
  // For each column: where its text starts and ends in `bytes`; a column not
  // reached on the line starts and ends at 0.
  std::array<std::uint32_t, max_columns> starts;
  std::array<std::uint32_t, max_columns> ends;
};

// The text a line holds for column `column`, with --keep-columns.
std::string_view other_column(const OtherColumns &others, std::size_t column) noexcept;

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
  others_too_long, // the other columns ran past other_columns_room bytes
};

// Room for the first column of a line that may be values separated by
// blanks: three of the longest numbers, and the blanks between.
struct FirstColumn {
  std::array<char, 4 * (max_number_length + 1)> chars;
  std::size_t length;
};

struct QueryLine {
  // The query's fields as read: each within the bytes last taken, until
  // keep_fields copies it into `kept`, and there once it continues in later
  // bytes. The field a too_long fault names shows at least its first
  // max_number_length + 1 bytes. The last one holds the other columns of a
  // line that may be a header, one at a time.
  std::array<std::string_view, query_field_count + 1> fields;
  std::array<TokenBuffer, query_field_count + 1> kept;
  const ColumnMap *columns;  // null: the first column_count columns, in order
  std::size_t column_count;  // the columns a row has
  std::size_t field_count;   // fields begun so far, at most column_count + 1
  std::size_t open_field;    // where the bytes of the field being read go
  std::size_t open_column;   // the column of the field being read
  std::size_t open_length;   // its bytes so far
  std::size_t open_trailing; // of those, the blanks at its end, not quoted
  Separator separator;
  bool in_field;        // the last byte belonged to a field (delimited:
                        // a field has begun since the last separator)
  bool after_comma;     // a separator, and no field since
  bool in_quotes;       // within a field's quotes
  bool quote_after;     // ...and its last byte was a quote: closing, or doubled
  OtherColumns *others; // null without --keep-columns
  bool all_to_others;   // every column's text goes to `others` (a first line)
  // Where blanks before a delimited field begin in `others`, kept there in
  // case the field is one of them: it keeps them, byte for byte; npos: none.
  std::size_t blanks_from;
  bool records_more; // delimited, or the other columns kept
  // A delimited line that turns out to hold no separator and no quote is
  // split at its blanks after all, as blank-separated values always are: the
  // text of its first column, when that is none of the query's fields, for that.
  bool any_separator;
  bool any_quote;
  std::size_t open_token; // bytes of the open field since its last blank
  FirstColumn first_column;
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
void start_line(QueryLine &line, std::size_t column_count = query_field_count,
                Separator separator = Separator::blanks_or_comma) noexcept;

// The same for a line whose columns `columns` says, which must outlive it;
// with `others`, the text of every skipped column goes there.
void start_mapped_line(QueryLine &line, const ColumnMap &columns,
                       Separator separator = Separator::blanks_or_comma,
                       OtherColumns *others = nullptr) noexcept;

// The same for a first line, which is a header if one of its fields names a
// column and none is a number; until one is, it may have up to max_columns
// fields. With `others`, the text of every column goes there.
void start_first_line(QueryLine &line, std::size_t column_count = query_field_count,
                      Separator separator = Separator::blanks_or_comma,
                      OtherColumns *others = nullptr) noexcept;

// Takes bytes of the line, none of them its line end. True when the line has
// just become faulty, which no later byte changes: what follows on the line
// is then passed over without a look. The fields may point into `bytes`:
// call keep_fields before those bytes change while the line goes on.
bool take_bytes(QueryLine &line, std::string_view bytes) noexcept;

// Copies the fields that still point into the bytes last taken into the line
// itself, for a line that continues in bytes yet to come.
void keep_fields(QueryLine &line) noexcept;

// Closes the line at its end (a line end, or the end of the input). True when
// that made it faulty: a trailing comma that stands for one field too many,
// or, for a delimited line of blank-separated values, what they make it.
bool end_line(QueryLine &line) noexcept;

// True for a whole first line that is a header: it has fields, one of them
// names one of the query's first `field_count` fields, none is a number, and
// no fault.
bool is_header(const QueryLine &line, std::size_t field_count = query_field_count) noexcept;

// True while a first line may be a header and one of its fields looked at so
// far names one of the query's first `field_count` fields.
bool names_a_column(const QueryLine &line, std::size_t field_count) noexcept;

// The bytes read of the query's field `i`.
std::string_view field_text(const QueryLine &line, std::size_t i) noexcept;

} // namespace console
