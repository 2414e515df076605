#include "console/query_line.hpp"

#include <algorithm>
#include <array>

namespace console {
namespace {

enum class ByteKind : unsigned char { field, blank, comma };

constexpr std::array<ByteKind, 256> byte_kinds = [] {
  std::array<ByteKind, 256> kinds{};
  kinds[static_cast<unsigned char>(' ')] = ByteKind::blank;
  kinds[static_cast<unsigned char>('\t')] = ByteKind::blank;
  kinds[static_cast<unsigned char>('\r')] = ByteKind::blank;
  kinds[static_cast<unsigned char>(',')] = ByteKind::comma;
  return kinds;
}();

constexpr ByteKind kind_of(char c) noexcept { return byte_kinds[static_cast<unsigned char>(c)]; }

bool is_kept(const QueryLine &line, std::size_t i) noexcept {
  return line.fields[i].data() == line.kept[i].chars.data();
}

// Begins a field; false when it would be one too many.
bool begin_field(QueryLine &line) noexcept {
  if (line.field_count == line.field_limit) {
    line.field_count = line.field_limit + 1;
    line.fault = LineFault::too_many_fields;
    return false;
  }
  line.fields[line.field_count] = {};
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
  const std::size_t i = line.field_count - 1;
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
  if (field.size() > max_number_length) {
    line.fault = LineFault::too_long;
    line.faulty_field = i;
    return false;
  }
  return true;
}

} // namespace

void start_line(QueryLine &line, std::size_t field_limit) noexcept {
  line.field_limit = std::min(field_limit, query_field_count);
  line.field_count = 0;
  line.in_field = false;
  line.after_comma = false;
  line.fault = LineFault::none;
  line.faulty_field = 0;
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
  for (std::size_t i = 0; i < std::min(line.field_count, line.field_limit); ++i) {
    if (!is_kept(line, i)) {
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
    return !begin_field(line);
  }
  return false;
}

std::string_view field_text(const QueryLine &line, std::size_t i) noexcept {
  return line.fields[i];
}

} // namespace console
