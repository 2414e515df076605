#include "console/input/query_line.hpp"

#include <algorithm>
#include <array>

#include "console/input/number_token.hpp"
#include "console/same_letters.hpp"

namespace console {
namespace {

enum class ByteKind : unsigned char { field, blank, separator, quote };

using KindTable = std::array<ByteKind, 256>;

constexpr KindTable kinds_with(char separator, bool tab_is_blank) {
  KindTable kinds{};
  kinds[static_cast<unsigned char>(' ')] = ByteKind::blank;
  if (tab_is_blank) {
    kinds[static_cast<unsigned char>('\t')] = ByteKind::blank;
  }
  kinds[static_cast<unsigned char>(separator)] = ByteKind::separator;
  kinds[static_cast<unsigned char>('"')] = ByteKind::quote;
  return kinds;
}

// By Separator: blanks or a comma, a comma, a semicolon, a tab.
constexpr std::array<KindTable, 4> byte_kinds{kinds_with(',', true), kinds_with(',', true),
                                              kinds_with(';', true), kinds_with('\t', false)};

constexpr const KindTable &kinds_of(Separator separator) noexcept {
  return byte_kinds[static_cast<std::size_t>(separator)];
}

constexpr ByteKind kind_of(const KindTable &kinds, char c) noexcept {
  return kinds[static_cast<unsigned char>(c)];
}

constexpr bool is_delimited(const QueryLine &line) noexcept {
  return line.separator != Separator::blanks_or_comma;
}

bool is_blank_separated(const QueryLine &line) noexcept;
bool split_at_blanks(QueryLine &line) noexcept;

// The query's names, as a header gives them.
constexpr std::array<std::string_view, query_field_count> query_names{"speed", "distance", "brake"};

// Where the other columns of a line that may be a header go, one at a time.
constexpr std::size_t header_other = query_field_count;

bool is_kept(const QueryLine &line, std::size_t i) noexcept {
  return line.fields[i].data() == line.kept[i].chars.data();
}

std::uint8_t name_of(std::string_view text) noexcept {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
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
  line.open_column = line.field_count;
  line.open_length = 0;
  line.open_trailing = 0;
  line.open_token = 0;
  if (line.open_field != skipped_column) {
    line.fields[line.open_field] = {};
  }
  if (line.others != nullptr) {
    OtherColumns &others = *line.others;
    // The blanks before it are its own, if it is one of the others.
    if (line.blanks_from != std::string_view::npos &&
        (line.all_to_others || line.open_field == skipped_column)) {
      others.starts[line.open_column] = static_cast<std::uint32_t>(line.blanks_from);
    } else {
      others.length = std::min(others.length, line.blanks_from);
      others.starts[line.open_column] = static_cast<std::uint32_t>(others.length);
    }
    others.ends[line.open_column] = static_cast<std::uint32_t>(others.length);
    line.blanks_from = std::string_view::npos;
  }
  ++line.field_count;
  return true;
}

bool goes_to_others(const QueryLine &line) noexcept {
  return line.others != nullptr && (line.all_to_others || line.open_field == skipped_column);
}

// Adds a run of the open field's bytes to the other columns; false when they
// have no room for it.
bool extend_others(QueryLine &line, std::string_view run) noexcept {
  OtherColumns &others = *line.others;
  if (run.size() > other_columns_room - others.length) {
    line.fault = LineFault::others_too_long;
    return false;
  }
  std::copy_n(run.data(), run.size(), others.bytes + others.length);
  others.length += run.size();
  others.ends[line.open_column] = static_cast<std::uint32_t>(others.length);
  return true;
}

// A blank before a delimited field, kept for the other columns in case the
// field is one of them; false when they have no room for it.
bool keep_blanks_before(QueryLine &line, char blank) noexcept {
  OtherColumns &others = *line.others;
  if (others.length == other_columns_room) {
    line.fault = LineFault::others_too_long;
    return false;
  }
  if (line.blanks_from == std::string_view::npos) {
    line.blanks_from = others.length;
  }
  others.bytes[others.length++] = blank;
  return true;
}

// A delimited field ends at its separator or its line's end: the blanks at
// its end, which were kept in case more of it followed, are no part of it.
void end_field(QueryLine &line) noexcept {
  const std::size_t trailing = line.open_trailing;
  if (trailing == 0 || line.field_count == 0) {
    return;
  }
  line.open_trailing = 0;
  if (line.open_field != skipped_column) {
    std::string_view &field = line.fields[line.open_field];
    field = field.substr(0, std::min(field.size(), line.open_length - trailing));
  }
  line.open_length -= trailing; // the other columns keep them, as they stand
}

// Copies `text` into field i's own buffer, after what it holds, as far as
// the buffer goes: one byte past the longest number, enough to show a fault.
void keep(QueryLine &line, std::size_t i, std::string_view text) noexcept {
  TokenBuffer &buffer = line.kept[i];
  const std::size_t taken = std::min(text.size(), buffer.chars.size() - buffer.length);
  std::copy_n(text.data(), taken, buffer.chars.data() + buffer.length);
  buffer.length += taken;
}

// True while the line may yet be values separated by blanks: a delimited
// line's first field, before any separator or quote.
bool may_be_blank_separated(const QueryLine &line) noexcept {
  return is_delimited(line) && line.open_column == 0 && !line.any_separator && !line.any_quote;
}

// What a delimited line or one whose other columns are kept records of a run
// besides its field: where it ends, the first column's bytes, the others'.
bool record_run(QueryLine &line, std::string_view run, bool blank) noexcept {
  line.open_trailing = blank ? line.open_trailing + run.size() : 0;
  line.open_token = blank ? 0 : line.open_token + run.size();
  if (goes_to_others(line) && !extend_others(line, run)) {
    return false;
  }
  if (may_be_blank_separated(line)) {
    FirstColumn &text = line.first_column;
    const std::size_t taken = std::min(run.size(), text.chars.size() - text.length);
    std::copy_n(run.data(), taken, text.chars.data() + text.length);
    text.length += taken;
  }
  return true;
}

// Adds a run of the open field's bytes, `blank` when they are blanks that may
// yet turn out to be its end; false when that makes it too long.
inline bool extend_field(QueryLine &line, std::string_view run, bool blank = false) noexcept {
  line.open_length += run.size();
  // Most lines, blank- or comma-separated with no other column kept, need
  // none of it: kept out of the way of their loop.
  if (line.records_more && !record_run(line, run, blank)) {
    return false;
  }
  const std::size_t i = line.open_field;
  if (i == skipped_column) {
    return true; // a column of no interest: nothing more kept, of any length
  }
  std::string_view &field = line.fields[i];
  if (field.empty()) {
    field = run; // most fields lie whole within the bytes taken: no copy
  } else {
    // The field goes on from earlier bytes, or past a quote: it is put
    // together in the line.
    if (!is_kept(line, i)) {
      line.kept[i].length = 0;
      keep(line, i, field);
    }
    keep(line, i, run);
    field = token_text(line.kept[i]);
  }
  // A header's other columns are names, however long; the query's are
  // numbers, and so are each of blank-separated values.
  const std::size_t length =
      may_be_blank_separated(line) ? line.open_token : line.open_length - line.open_trailing;
  if (length > max_number_length && i < query_field_count) {
    line.fault = LineFault::too_long;
    line.faulty_field = i;
    return false;
  }
  return true;
}

// Opens a field at a byte that belongs to it; false when it is one too many.
bool open_field(QueryLine &line) noexcept {
  if (!begin_field(line)) {
    return false;
  }
  line.in_field = true;
  line.after_comma = false;
  return true;
}

// Within quotes: every byte up to a quote is the field's. Returns where the
// bytes taken end, or npos when the line has become faulty.
std::size_t take_quoted(QueryLine &line, std::string_view bytes, std::size_t at) noexcept {
  if (line.quote_after) {
    line.quote_after = false;
    if (bytes[at] == '"') { // a doubled quote stands for one
      return extend_field(line, bytes.substr(at, 1)) ? at + 1 : std::string_view::npos;
    }
    line.in_quotes = false; // that quote closed them; the byte is read again outside
    return at;
  }
  const std::size_t quote = bytes.find('"', at);
  const std::size_t end = quote == std::string_view::npos ? bytes.size() : quote;
  if (end > at && !extend_field(line, bytes.substr(at, end - at))) {
    return std::string_view::npos;
  }
  if (end == bytes.size()) {
    return end;
  }
  line.quote_after = true;
  return end + 1;
}

// A separator: it ends the field before it, or stands for an empty one.
bool take_separator(QueryLine &line) noexcept {
  if (is_delimited(line)) {
    if (!line.in_field && !begin_field(line)) {
      return false;
    }
    end_field(line);
    // The first field, held to its length only per blank-separated value
    // until now, is one field after all.
    if (may_be_blank_separated(line) && line.open_field < query_field_count &&
        line.open_length > max_number_length) {
      line.fault = LineFault::too_long;
      line.faulty_field = line.open_field;
      return false;
    }
    line.any_separator = true;
  } else if (!line.in_field && (line.field_count == 0 || line.after_comma) && !begin_field(line)) {
    // A comma right after another, or first on the line, closes an empty field.
    return false;
  }
  line.any_separator = true;
  line.in_field = false;
  line.after_comma = true;
  return true;
}

// Blanks: outside a delimited field they end one (blank-separated) or stand
// before one, kept for the other columns; within one, they are its own,
// unless only blanks follow. Each returns where the bytes it took end, or
// npos when the line has become faulty.
std::size_t take_blanks(QueryLine &line, const KindTable &kinds, std::string_view bytes,
                        std::size_t at) noexcept {
  if (!is_delimited(line)) {
    line.in_field = false;
    return at + 1;
  }
  if (!line.in_field) {
    if (line.others != nullptr && !keep_blanks_before(line, bytes[at])) {
      return std::string_view::npos;
    }
    return at + 1;
  }
  std::size_t end = at + 1;
  while (end < bytes.size() && kind_of(kinds, bytes[end]) == ByteKind::blank) {
    ++end;
  }
  return extend_field(line, bytes.substr(at, end - at), true) ? end : std::string_view::npos;
}

// A quote that begins a field: what follows up to its closing quote is the field.
std::size_t open_quotes(QueryLine &line, std::size_t at) noexcept {
  if (!open_field(line)) {
    return std::string_view::npos;
  }
  if (goes_to_others(line)) { // a quoted field is what its quotes hold
    OtherColumns &others = *line.others;
    others.length = others.starts[line.open_column];
    others.ends[line.open_column] = others.starts[line.open_column];
  }
  line.in_quotes = true;
  line.any_quote = true;
  return at + 1;
}

// A field's bytes up to the next separator, blank or quote, taken at once; a
// quote within a field is one of its bytes.
std::size_t take_field_bytes(QueryLine &line, const KindTable &kinds, std::string_view bytes,
                             std::size_t at) noexcept {
  if (!line.in_field && !open_field(line)) {
    return std::string_view::npos;
  }
  std::size_t end = at + 1;
  while (end < bytes.size() && kind_of(kinds, bytes[end]) == ByteKind::field) {
    ++end;
  }
  return extend_field(line, bytes.substr(at, end - at)) ? end : std::string_view::npos;
}

void start(QueryLine &line, const ColumnMap *columns, std::size_t column_count, bool may_be_header,
           Separator separator, OtherColumns *others) noexcept {
  line.fields = {};
  line.columns = columns;
  line.column_count =
      columns != nullptr ? columns->count : std::min(column_count, query_field_count);
  line.field_count = 0;
  line.open_field = 0;
  line.open_column = 0;
  line.open_length = 0;
  line.open_trailing = 0;
  line.separator = separator;
  line.in_field = false;
  line.after_comma = false;
  line.in_quotes = false;
  line.quote_after = false;
  line.fault = LineFault::none;
  line.faulty_field = 0;
  line.may_be_header = may_be_header;
  line.fields_looked_at = 0;
  line.others = others;
  line.all_to_others = may_be_header;
  line.blanks_from = std::string_view::npos;
  line.records_more = others != nullptr || separator != Separator::blanks_or_comma;
  line.any_separator = false;
  line.any_quote = false;
  line.open_token = 0;
  line.first_column.length = 0;
  if (others != nullptr) {
    others->length = 0;
    others->starts.fill(0);
    others->ends.fill(0);
  }
}

} // namespace

std::string_view other_column(const OtherColumns &others, std::size_t column) noexcept {
  return {others.bytes + others.starts[column], others.ends[column] - others.starts[column]};
}

void start_line(QueryLine &line, std::size_t column_count, Separator separator) noexcept {
  start(line, nullptr, column_count, false, separator, nullptr);
}

void start_mapped_line(QueryLine &line, const ColumnMap &columns, Separator separator,
                       OtherColumns *others) noexcept {
  start(line, &columns, columns.count, false, separator, others);
}

void start_first_line(QueryLine &line, std::size_t column_count, Separator separator,
                      OtherColumns *others) noexcept {
  start(line, nullptr, column_count, true, separator, others);
}

bool take_bytes(QueryLine &line, std::string_view bytes) noexcept {
  if (line.fault != LineFault::none) {
    return false;
  }
  const KindTable &kinds = kinds_of(line.separator);
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (line.in_quotes) {
      at = take_quoted(line, bytes, at);
    } else {
      switch (kind_of(kinds, bytes[at])) {
      case ByteKind::blank:
        at = take_blanks(line, kinds, bytes, at);
        break;
      case ByteKind::separator:
        at = take_separator(line) ? at + 1 : std::string_view::npos;
        break;
      case ByteKind::quote:
        at = line.in_field ? take_field_bytes(line, kinds, bytes, at) : open_quotes(line, at);
        break;
      case ByteKind::field:
        at = take_field_bytes(line, kinds, bytes, at);
        break;
      }
    }
    if (at == std::string_view::npos) {
      return true;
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
  // The line's end closes quotes left open, and the field.
  line.in_quotes = false;
  line.quote_after = false;
  if (line.in_field) {
    end_field(line);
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
  if (is_delimited(line) && is_blank_separated(line)) {
    return split_at_blanks(line);
  }
  return line.fault != LineFault::none;
}

bool names_a_column(const QueryLine &line, std::size_t field_count) noexcept {
  if (!line.may_be_header) {
    return false;
  }
  for (std::size_t column = 0; column < line.fields_looked_at; ++column) {
    if (line.names[column] < field_count) {
      return true;
    }
  }
  return false;
}

bool is_header(const QueryLine &line, std::size_t field_count) noexcept {
  return line.fault == LineFault::none && names_a_column(line, field_count);
}

std::string_view field_text(const QueryLine &line, std::size_t i) noexcept {
  return line.fields[i];
}

namespace {

// The one field of a delimited line, when it is values separated by blanks.
bool is_blank_separated(const QueryLine &line) noexcept {
  if (!is_delimited(line) || line.columns == nullptr || line.any_separator || line.any_quote ||
      line.field_count != 1 || line.fault != LineFault::none) {
    return false;
  }
  const FirstColumn &text = line.first_column;
  if (text.length == text.chars.size()) {
    return false; // not all of it was kept; too long for values anyway
  }
  return std::string_view(text.chars.data(), text.length).find_first_of(" \t") !=
         std::string_view::npos;
}

// Splits such a line again, as blank-separated values are split.
bool split_at_blanks(QueryLine &line) noexcept {
  // Split blank-separated, the fields point into the line's own copy, which
  // nothing writes to again before the next line.
  const std::string_view copy(line.first_column.chars.data(), line.first_column.length);
  start(line, line.columns, line.column_count, false, Separator::blanks_or_comma, line.others);
  return take_bytes(line, copy) || end_line(line);
}

} // namespace

} // namespace console
