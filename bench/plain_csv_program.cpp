// The line mode's work written plainly, for the benchmarks only: the tables
// built and aggregated as bench/plain_program.cpp builds them, then standard
// input read a block at a time, each line's three values read with
// from_chars, answered by its point's index, and its row written with
// to_chars into one buffer, written out whenever it fills. It takes only what
// the benchmark gives it, well-formed lines of three values, and writes the
// same bytes as fuzzy_brake --csv.
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "plain_passes.hpp"
#include "plain_tables.hpp"

namespace {

constexpr std::size_t block = std::size_t{1} << 16U;

const char *skip_separator(const char *at, const char *end) {
  while (at < end && (*at == ' ' || *at == '\t' || *at == '\r')) {
    ++at;
  }
  if (at < end && *at == ',') {
    ++at;
  }
  while (at < end && (*at == ' ' || *at == '\t' || *at == '\r')) {
    ++at;
  }
  return at;
}

struct Output {
  std::array<char, block> bytes;
  std::size_t used = 0;
  void flush() {
    std::fwrite(bytes.data(), 1, used, stdout);
    used = 0;
  }
};

void answer(const fuzzy::RuleTables &tables, std::string_view line, Output &out) {
  std::array<double, 3> values{};
  const char *at = line.data();
  const char *const end = line.data() + line.size();
  for (double &value : values) {
    at = skip_separator(at, end);
    at = std::from_chars(at, end, value).ptr;
  }
  if (out.used + 128 > block) {
    out.flush();
  }
  char *put = out.bytes.data() + out.used;
  char *const limit = out.bytes.data() + block;
  for (const double value : values) {
    put = std::to_chars(put, limit, value).ptr;
    *put++ = ',';
  }
  const std::int32_t s = bench::plain_truncate(values[0]);
  const std::int32_t d = bench::plain_truncate(values[1]);
  const std::int32_t b = bench::plain_truncate(values[2]);
  if (s >= 0 && s <= 40 && d >= 0 && d <= 1000 && b >= 0 && b <= 10) {
    const double total = tables.total_mui[fuzzy::grid_index(s, d, b)];
    put = std::to_chars(put, limit, total, std::chars_format::general, 6).ptr;
    put += std::string_view(",ok\n").copy(put, 4);
  } else {
    put += std::string_view(",off_grid\n").copy(put, 10);
  }
  out.used = static_cast<std::size_t>(put - out.bytes.data());
}

} // namespace

int main() {
  fuzzy::RuleTables tables;
  if (!bench::build_plain_tables(tables)) {
    return 2;
  }
  bench::plain_aggregate(tables);
  static Output out;
  static std::array<char, 2 * block> in;
  std::fputs("speed,distance,brake,total_mui,status\n", stdout);
  std::size_t kept = 0; // the start of a line cut off by the last block
  for (;;) {
    const std::size_t got = std::fread(in.data() + kept, 1, block, stdin);
    const std::size_t held = kept + got;
    std::size_t start = 0;
    for (;;) {
      const void *line_end = std::memchr(in.data() + start, '\n', held - start);
      if (line_end == nullptr) {
        break;
      }
      const auto end = static_cast<std::size_t>(static_cast<const char *>(line_end) - in.data());
      answer(tables, {in.data() + start, end - start}, out);
      start = end + 1;
    }
    kept = held - start;
    std::memmove(in.data(), in.data() + start, kept);
    if (got == 0) {
      break;
    }
  }
  out.flush();
  return 0;
}
