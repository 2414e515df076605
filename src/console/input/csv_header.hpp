// What the header of --csv input says: which column holds each of the
// query's fields, matched by name without regard to case, with any other
// columns skipped; or why it cannot be read so.
#pragma once

#include <cstddef>

#include "console/input/query_line.hpp"
#include "console/output/diagnostic.hpp"

namespace console {

enum class HeaderFault {
  none,
  missing,         // a field of the query is named by no column
  named_twice,     // a field of the query is named by two
  too_many_columns // more than max_columns
};

struct HeaderReading {
  HeaderFault fault;
  std::size_t field; // the first field missing, or named twice
};

// Reads the header in `line`, a whole first line for which is_header holds,
// or one that has faulted with too many fields while it might be one, for a
// query of the first `field_count` fields; on success `columns` says where
// each is, every other column skipped.
HeaderReading read_header(const QueryLine &line, std::size_t field_count,
                          ColumnMap &columns) noexcept;

// Says why the header was refused, and what it needs:
// "the header names no brake column; it needs speed, distance and brake".
void append_header_fault(Diagnostic &message, const HeaderReading &reading,
                         std::size_t field_count) noexcept;

} // namespace console
