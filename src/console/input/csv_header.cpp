/*
 * Maps header columns to query fields, and words the refusal when that fails. read_header works on
 * the name codes already in the line, and append_header_fault turns its result into text; both
 * count fields in the order of the names table, cut to the first field_count.
 */
#include "console/input/csv_header.hpp"

#include <array>
#include <string_view>

namespace console {
namespace {

constexpr std::array<std::string_view, query_field_count> names{"speed", "distance", "brake"};

void append_needed(Diagnostic &message, std::size_t field_count) noexcept {
  append(message, "; it needs ");
  for (std::size_t i = 0; i < field_count; ++i) {
    if (i > 0) {
      // Three fields give "speed, distance and brake", two give "speed and distance".
      append(message, i + 1 == field_count ? " and " : ", ");
    }
    append(message, names[i]);
  }
}

} // namespace

HeaderReading read_header(const QueryLine &line, std::size_t field_count,
                          ColumnMap &columns) noexcept {
  if (line.fault == LineFault::too_many_fields) {
    return {HeaderFault::too_many_columns, 0};
  }
  std::array<std::size_t, query_field_count> found{};
  columns.count = line.field_count;
  for (std::size_t column = 0; column < line.field_count; ++column) {
    const std::uint8_t name = line.names[column];
    // With a field_count of 2, a brake column (2) is skipped like an unknown name, so even two of
    // them are no fault.
    if (name == skipped_column || name >= field_count) {
      columns.fields[column] = skipped_column;
      continue;
    }
    // Tests the count before this column. On this return the map is only partly filled, so it is
    // usable only with HeaderFault::none.
    if (found[name]++ > 0) {
      return {HeaderFault::named_twice, name};
    }
    columns.fields[column] = name;
  }
  // A header naming only speed leaves found at 1, 0, 0 and reports field 1, distance.
  for (std::size_t i = 0; i < field_count; ++i) {
    if (found[i] == 0) {
      return {HeaderFault::missing, i};
    }
  }
  return {HeaderFault::none, 0};
}

void append_header_fault(Diagnostic &message, const HeaderReading &reading,
                         std::size_t field_count) noexcept {
  switch (reading.fault) {
  case HeaderFault::none:
    return;
  case HeaderFault::missing:
    append(message, "the header names no ");
    append(message, names[reading.field]);
    append(message, " column");
    append_needed(message, field_count);
    return;
  case HeaderFault::named_twice:
    append(message, "the header names ");
    append(message, names[reading.field]);
    append(message, " twice");
    append_needed(message, field_count);
    append(message, ", once each");
    return;
  case HeaderFault::too_many_columns:
    append(message, "the header has more than ");
    append_number(message, max_columns);
    append(message, " columns");
    return;
  }
}

} // namespace console
