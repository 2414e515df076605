// A double written into a buffer as an output stream's default format writes
// it (%g, six significant digits), without a stream: for the table of every
// grid point, millions of numbers at a time.
#pragma once

namespace console {

// Room enough for any double in this format ("-1.23457e-308").
inline constexpr int longest_number_text = 13;

// Writes `value` at `at`, which has room for longest_number_text characters,
// and returns the end of what it wrote.
char *put_number_text(char *at, double value) noexcept;

} // namespace console
