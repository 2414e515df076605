// The line mode for scripts and checkers (--csv): one CSV row for each line of
// queries read, answered by its grid point's index, or, exactly, by the rules
// at the values themselves. No prompts.
#pragma once

#include <string_view>

#include "console/console_streams.hpp"
#include "fuzzy/crisp_level.hpp"
#include "fuzzy/rule_tables.hpp"

namespace console {

inline constexpr std::string_view csv_input_header = "speed,distance,brake";
inline constexpr std::string_view csv_output_header = "speed,distance,brake,total_mui,status\n";
inline constexpr std::string_view crisp_csv_input_header = "speed,distance";
inline constexpr std::string_view crisp_csv_output_header = "speed,distance,brake,status\n";
inline constexpr std::string_view crisp_all_csv_output_header =
    "speed,distance,centroid,bisector,mom,som,lom,status\n";

// How --csv answers: at the grid point (the default), at the values
// themselves (exact), or with the crisp level at a speed and a distance
// (crisp); each degree or level in six significant digits, or in full.
struct CsvMode {
  bool exact = false;
  bool crisp = false;
  fuzzy::CrispMethod method = fuzzy::CrispMethod::centroid;
  bool all_methods = false;  // crisp: a column for each method's level
  bool keep_columns = false; // each row carries the line's other columns
  bool full_precision = false;
};

// Reads lines of three values until the input ends and writes the header, then
// a row for each line that is neither blank nor the input's header:
//   the values as read, in full, the degree, and "ok";
//   the values, no degree, and "off_grid" (a value truncates off the grid)
//   or, exactly, "outside" (a value lies outside its variable's range);
//   ",,,,rejected" for a line that is not three numbers, which is also named
//   on `err` with its line number.
// A line ends at LF, CR or CR LF, but within a quoted field after the first
// line; a byte-order mark at the start is passed over. The first line that
// is not blank is a header when a field names a column and none is a number:
// its fields name the columns in any order, without regard to case: speed,
// distance and brake once each, any others skipped in every row (or, with
// keep_columns, carried after each row's answer). A header that lacks one or
// names one twice is refused on `err`, and no line after it is read. Split by
// a comma, a semicolon or a tab, the header decides how every line is split.
// With `tables`, total_mui must be up to date; without, the rules are
// evaluated at the values themselves. The rows that have been answered are
// written before each read of the input, so a pipe that pauses gets them at
// once. Returns the exit status.
int answer_csv_lines(const fuzzy::RuleTables *tables, const ConsoleStreams &streams,
                     bool full_precision = false);

// The same in any mode, over tables built and aggregated already, which the
// grid's answers read (and the others do not).
int answer_csv_lines(const fuzzy::RuleTables *tables, const ConsoleStreams &streams,
                     const CsvMode &mode);

// Builds and aggregates the tables unless the mode is exact or crisp, then
// answers the lines. Crisp, the lines are of two values, speed and distance
// (the header names those two), and after the header
// speed,distance,brake,status each row is the values in full, the level and
// "ok"; the values, no level and "no_rule" where no rule fires or "outside"
// where a value lies outside its range; ",,,rejected" for a line that is not
// two numbers, also named on `err`.
int run_csv_queries(const ConsoleStreams &streams, const CsvMode &mode);

// The crisp mode alone, in six digits.
int run_crisp_csv_queries(const ConsoleStreams &streams, fuzzy::CrispMethod method);

} // namespace console
