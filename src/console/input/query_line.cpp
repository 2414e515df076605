#include "console/input/query_line.hpp"

#include <algorithm>
#include <array>

#include "console/input/number_token.hpp"

namespace console {
namespace {

enum class ByteKind : unsigned char { field, blank, comma };

constexpr std::array<ByteKind, 256> byte_kinds = [] {
  std::array<ByteKind, 256> kinds{};
  kinds[static_cast<unsigned char>(' ')] = ByteKind::blank;
  kinds[static_cast<unsigned char>('\t')] = ByteKind::blank;
  kinds[static_cast<unsigned char>(',')] = ByteKind::comma;
  return kinds;
}();

constexpr ByteKind kind_of(char c) noexcept { return byte_kinds[static_cast<unsigned char>(c)]; }

// The query's names, as a header gives them.
constexpr std::array<std::string_view, query_field_count> query_names{"speed", "distance", "brake"};

// Where the other columns of a line that may be a header go, one at a time.
constexpr std::size_t header_other = query_field_count;

bool is_kept(const QueryLine &line, std::size_t i) noexcept {
  return line.fields[i].data() == line.kept[i].chars.data();
}

bool same_letters(std::string_view a, std::string_view b) noexcept {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return lower(x) == lower(y); });
}

std::uint8_t name_of(std::string_view text) noexcept {
  for (std::size_t i = 0; i < query_names.size(); ++i) {
    if (same_letters(text, query_names[i])) {
      return static_cast<std::uint8_t>(i);
    }
  }
  return skipped_column;
}

std::size_t field_of_column(const QueryLine &line, std::size_t column) noexcept {
  if (line.may_be_header) {
    return std::min(column, header_other);
  }
  return line.columns != nullptr ? line.columns->fields[column] : column;
}

// Looks at the last field begun, which has ended, while the line may be a
// header. A number makes it a query after all, held to the query's columns.
void look_at_last_field(QueryLine &line) noexcept {
  const std::size_t column = line.field_count - 1;
  const std::string_view text = line.fields[field_of_column(line, column)];
  line.fields_looked_at = line.field_count;
  const Reading reading = parse_number(text).reading;
  if (reading == Reading::number || reading == Reading::out_of_range) {
    line.may_be_header = false;
    if (line.field_count > line.column_count) {
      line.field_count = line.column_count + 1;
      line.fault = LineFault::too_many_fields;
    }
    return;
  }
  line.names[column] = text.size() > max_number_length ? skipped_column : name_of(text);
}

void look_at_ended_field(QueryLine &line) noexcept {
  if (line.may_be_header && line.fields_looked_at < line.field_count) {
    look_at_last_field(line);
  }
}

// Begins a field; false when it would be one too many.
bool begin_field(QueryLine &line) noexcept {
  look_at_ended_field(line);
  if (line.fault != LineFault::none) {
    return false;
  }
  const std::size_t limit = line.may_be_header ? max_columns : line.column_count;
  if (line.field_count == limit) {
    line.field_count = limit + 1;
    line.fault = LineFault::too_many_fields;
    return false;
  }
  line.open_field = field_of_column(line, line.field_count);
  if (line.open_field != skipped_column) {
    line.fields[line.open_field] = {};
  }
  ++line.field_count;
  return true;
}

// Copies `text` into field i's own buffer, after what it holds, as far as
// the buffer goes: one byte past the longest number, enough to show a fault.
void keep(QueryLine &line, std::size_t i, std::string_view text) noexcept {
  TokenBuffer &buffer = line.kept[i];
  const std::size_t taken = std::min(text.size(), buffer.chars.size() - buffer.length);
  std::copy_n(text.data(), taken, buffer.chars.data() + buffer.length);
  buffer.length += taken;
}

// Adds a run of the open field's bytes; false when that makes it too long.
bool extend_field(QueryLine &line, std::string_view run) noexcept {
  const std::size_t i = line.open_field;
  if (i == skipped_column) {
    return true; // a column of no interest: nothing kept, of any length
  }
  std::string_view &field = line.fields[i];
  if (field.empty()) {
    field = run; // most fields lie whole within the bytes taken: no copy
  } else {
    // The field goes on from earlier bytes: it is put together in the line.
    if (!is_kept(line, i)) {
      line.kept[i].length = 0;
      keep(line, i, field);
    }
    keep(line, i, run);
    field = token_text(line.kept[i]);
  }
  // A header's other columns are names, however long; the query's are numbers.
  if (field.size() > max_number_length && i < query_field_count) {
    line.fault = LineFault::too_long;
    line.faulty_field = i;
    return false;
  }
  return true;
}

void start(QueryLine &line, const ColumnMap *columns, std::size_t column_count,
           bool may_be_header) noexcept {
  line.fields = {};
  line.columns = columns;
  line.column_count =
      columns != nullptr ? columns->count : std::min(column_count, query_field_count);
  line.field_count = 0;
  line.open_field = 0;
  line.in_field = false;
  line.after_comma = false;
  line.fault = LineFault::none;
  line.faulty_field = 0;
  line.may_be_header = may_be_header;
  line.fields_looked_at = 0;
}

} // namespace

void start_line(QueryLine &line, std::size_t column_count) noexcept {
  start(line, nullptr, column_count, false);
}

void start_mapped_line(QueryLine &line, const ColumnMap &columns) noexcept {
  start(line, &columns, columns.count, false);
}

void start_first_line(QueryLine &line, std::size_t column_count) noexcept {
  start(line, nullptr, column_count, true);
}

bool take_bytes(QueryLine &line, std::string_view bytes) noexcept {
  if (line.fault != LineFault::none) {
    return false;
  }
  std::size_t at = 0;
  while (at < bytes.size()) {
    const ByteKind kind = kind_of(bytes[at]);
    if (kind == ByteKind::blank) {
      line.in_field = false;
      ++at;
    } else if (kind == ByteKind::comma) {
      // A comma right after another, or first on the line, closes an empty field.
      if (!line.in_field && (line.field_count == 0 || line.after_comma) && !begin_field(line)) {
        return true;
      }
      line.in_field = false;
      line.after_comma = true;
      ++at;
    } else {
      if (!line.in_field) {
        if (!begin_field(line)) {
          return true;
        }
        line.in_field = true;
        line.after_comma = false;
      }
      // The field's bytes up to the next separator, taken at once.
      std::size_t end = at + 1;
      while (end < bytes.size() && kind_of(bytes[end]) == ByteKind::field) {
        ++end;
      }
      if (!extend_field(line, bytes.substr(at, end - at))) {
        return true;
      }
      at = end;
    }
  }
  return false;
}

void keep_fields(QueryLine &line) noexcept {
  for (std::size_t i = 0; i < line.fields.size(); ++i) {
    if (!line.fields[i].empty() && !is_kept(line, i)) {
      line.kept[i].length = 0;
      keep(line, i, line.fields[i]);
      line.fields[i] = token_text(line.kept[i]);
    }
  }
}

bool end_line(QueryLine &line) noexcept {
  if (line.fault != LineFault::none) {
    return false;
  }
  line.in_field = false;
  // A comma last on the line stands for an empty field after it.
  if (line.after_comma) {
    line.after_comma = false;
    if (!begin_field(line)) {
      return true;
    }
  }
  look_at_ended_field(line);
  return line.fault != LineFault::none;
}

bool is_header(const QueryLine &line) noexcept {
  return line.may_be_header && line.field_count > 0 && line.fault == LineFault::none;
}

std::string_view field_text(const QueryLine &line, std::size_t i) noexcept {
  return line.fields[i];
}

} // namespace console
