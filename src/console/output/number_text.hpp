// Doubles written into a buffer without a stream, for the modes that write
// millions of numbers: as an output stream's default format writes them (%g,
// six significant digits), or in full, so that they read back as themselves.
#pragma once

namespace console {

// Room enough for any double in this format ("-1.23457e-308").
inline constexpr int longest_number_text = 13;

// Writes `value` at `at`, which has room for longest_number_text characters,
// and returns the end of what it wrote.
char *put_number_text(char *at, double value) noexcept;

// Room enough for any double in its shortest exact form ("-2.2250738585072014e-308").
inline constexpr int longest_exact_number_text = 24;

// Writes the shortest text that reads back as exactly `value` (24, 26.7,
// 1e+10, -0) at `at`, which has room for longest_exact_number_text
// characters, and returns the end of what it wrote.
char *put_exact_number_text(char *at, double value) noexcept;

} // namespace console
