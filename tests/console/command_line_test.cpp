/*
 * Checks console::read_command_line against tables of argument lists, where a row holds the
 * arguments and the fields expected back. One parameterized suite covers which request is chosen
 * and which argument or pair of options is named when a line is turned down; the other covers the
 * crisp method and full precision. Each suite has a single test body that runs once per row, so a
 * new behaviour is covered by adding a row, not a test. Rows share no state and may run in any
 * order.
 */
#include "console/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using console::Request;

// Values are filled in by position, and flags left off stay false. A row that expects exact must
// therefore spell out explained before it: {{"--exact"}, Request::session, "", false, true}.
struct CommandLineCase {
  // The pointers are to string literals, which live for the whole program, so copying a case
  // around leaves them valid.
  std::vector<const char *> arguments;
  Request request;
  std::string named; // the refused argument, or the two conflicting options
  bool explained = false;
  bool exact = false;
};

// Googletest prints a failing row through this operator, found because it is in the same namespace
// as the type. The brackets keep an empty argument visible: {""} prints as [] while an empty list
// prints nothing.
std::ostream &operator<<(std::ostream &out, const CommandLineCase &c) {
  for (const char *argument : c.arguments) {
    out << '[' << argument << ']';
  }
  return out;
}

// The fixture adds nothing of its own; it ties the row type to the suite, and GetParam returns the
// current row.
class ReadCommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(ReadCommandLineTest, TakesItsOptionsAndRefusesEverythingElse) {
  const CommandLineCase &c = GetParam();
  const console::CommandLine read = console::read_command_line(c.arguments);
  // The request is compared for every row, and it decides which of the other fields are worth
  // comparing below.
  EXPECT_EQ(read.request, c.request);
  // A refused empty argument is named "", the same text as no refusal at all, so for the row {""}
  // it is the request that tells the two apart.
  if (c.request == Request::unexpected_argument) {
    EXPECT_EQ(std::string(read.refused_argument), c.named);
  } else if (c.request == Request::conflicting_options) {
    // The two names are joined by one space to match the single string in the row, so "--explain
    // --table" checks both the pair and its order: --explain must be conflict_first even where
    // --table was typed first.
    EXPECT_EQ(std::string(read.conflict_first) + " " + std::string(read.conflict_second), c.named);
  } else {
    // A line that is accepted, or that asks for help or the version, must leave no name behind,
    // even if a stray argument was present: {"bogus", "--help"} expects an empty refused_argument.
    EXPECT_EQ(read.refused_argument, "");
    EXPECT_EQ(read.conflict_first, "");
  }
  // The two flags are compared just for the requests that a row can combine with them here. Rows
  // for help, version and table say nothing about explained or exact, so their false defaults are
  // not an expectation.
  if (c.request == Request::session || c.request == Request::csv) {
    EXPECT_EQ(read.explained, c.explained);
    EXPECT_EQ(read.exact, c.exact);
  }
}

// Short names for the two outcomes that fill most of the later tables, so that a row fits on a
// line.
constexpr Request refused = Request::unexpected_argument;
constexpr Request conflict = Request::conflicting_options;

// Accepted lines: no argument at all starts a session, the order of --exact and --explain makes no
// difference, and a repeated option counts once. In the last row --csv and --exact each stand
// twice and still give a csv request with exact set, not a conflict.
INSTANTIATE_TEST_SUITE_P(
    Options, ReadCommandLineTest,
    testing::Values(CommandLineCase{{}, Request::session, ""},
                    CommandLineCase{{"--help"}, Request::help, ""},
                    CommandLineCase{{"--version"}, Request::version, ""},
                    CommandLineCase{{"--explain"}, Request::session, "", true},
                    CommandLineCase{{"--exact"}, Request::session, "", false, true},
                    CommandLineCase{{"--exact", "--explain"}, Request::session, "", true, true},
                    CommandLineCase{{"--explain", "--exact"}, Request::session, "", true, true},
                    CommandLineCase{{"--csv"}, Request::csv, ""},
                    CommandLineCase{{"--csv", "--exact"}, Request::csv, "", false, true},
                    CommandLineCase{{"--exact", "--csv", "--"}, Request::csv, "", false, true},
                    CommandLineCase{{"--table"}, Request::table, ""},
                    CommandLineCase{{"--explain", "--explain"}, Request::session, "", true},
                    CommandLineCase{{"--table", "--table"}, Request::table, ""},
                    CommandLineCase{
                        {"--csv", "--csv", "--exact", "--exact"}, Request::csv, "", false, true}));

// --help wins over everything before "--", --version over all but --help:
// other options, options that conflict, and stray arguments before or after "--".
INSTANTIATE_TEST_SUITE_P(
    HelpAndVersion, ReadCommandLineTest,
    testing::Values(CommandLineCase{{"--version", "--help"}, Request::help, ""},
                    CommandLineCase{{"--help", "--version"}, Request::help, ""},
                    CommandLineCase{{"--table", "--help"}, Request::help, ""},
                    CommandLineCase{{"--table", "--explain", "--help"}, Request::help, ""},
                    CommandLineCase{{"--csv", "--explain", "--version"}, Request::version, ""},
                    CommandLineCase{{"--explain", "--version"}, Request::version, ""},
                    CommandLineCase{{"--help", "bogus"}, Request::help, ""},
                    CommandLineCase{{"bogus", "--help"}, Request::help, ""},
                    CommandLineCase{{"--version", "bogus"}, Request::version, ""},
                    CommandLineCase{{"a", "b", "--version"}, Request::version, ""},
                    CommandLineCase{{"--help", "--", "x"}, Request::help, ""},
                    CommandLineCase{{"--version", "--", "--help"}, Request::version, ""},
                    CommandLineCase{{"--help", "--", "--help"}, Request::help, ""},
                    CommandLineCase{{"bogus", "--", "--version", "--help"}, refused, "bogus"},
                    CommandLineCase{{"--", "--help"}, refused, "--help"},
                    CommandLineCase{{"--", "--version"}, refused, "--version"}));

// --table goes with no other option, and --csv not with --explain; the first
// pair in that order is the one named.
INSTANTIATE_TEST_SUITE_P(
    Conflicts, ReadCommandLineTest,
    testing::Values(CommandLineCase{{"--table", "--explain"}, conflict, "--explain --table"},
                    CommandLineCase{{"--explain", "--table"}, conflict, "--explain --table"},
                    CommandLineCase{{"--table", "--exact"}, conflict, "--exact --table"},
                    CommandLineCase{{"--csv", "--table"}, conflict, "--csv --table"},
                    CommandLineCase{{"--csv", "--explain"}, conflict, "--explain --csv"},
                    CommandLineCase{{"--explain", "--exact", "--csv"}, conflict, "--explain --csv"},
                    CommandLineCase{{"--table", "--csv", "--exact"}, conflict, "--exact --table"},
                    CommandLineCase{{"--table", "--csv", "--explain", "--exact"},
                                    conflict,
                                    "--explain --table"},
                    // A stray argument is named before any conflict.
                    CommandLineCase{{"--table", "--csv", "out.csv"}, refused, "out.csv"}));

// "--" ends the options; the program takes no operands after it, and any
// other argument is refused wherever it stands, the first one named.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ReadCommandLineTest,
    testing::Values(CommandLineCase{{"--"}, Request::session, ""},
                    CommandLineCase{{"--explain", "--"}, Request::session, "", true},
                    CommandLineCase{{"--table", "--"}, Request::table, ""},
                    CommandLineCase{{"--csv", "--"}, Request::csv, ""},
                    CommandLineCase{{"--", "--"}, refused, "--"},
                    CommandLineCase{{"--", "--exact"}, refused, "--exact"},
                    CommandLineCase{{"--", "queries.txt"}, refused, "queries.txt"},
                    CommandLineCase{{"queries.txt"}, refused, "queries.txt"},
                    CommandLineCase{{"-x"}, refused, "-x"},
                    CommandLineCase{{"24", "600", "4"}, refused, "24"},
                    CommandLineCase{{""}, refused, ""}, CommandLineCase{{"-h"}, refused, "-h"},
                    CommandLineCase{{"--help=x"}, refused, "--help=x"},
                    CommandLineCase{{"--HELP"}, refused, "--HELP"},
                    CommandLineCase{{"--explained"}, refused, "--explained"},
                    CommandLineCase{{"--tab"}, refused, "--tab"},
                    CommandLineCase{{"--CSV"}, refused, "--CSV"},
                    CommandLineCase{{"--exactly"}, refused, "--exactly"},
                    CommandLineCase{{"-"}, refused, "-"}, CommandLineCase{{"---"}, refused, "---"},
                    CommandLineCase{{"--table", "out.csv"}, refused, "out.csv"},
                    CommandLineCase{{"--csv", "in.csv", "out.csv"}, refused, "in.csv"},
                    CommandLineCase{{"a", "--"}, refused, "a"},
                    CommandLineCase{{"--exact", "--", "a", "b"}, refused, "a"}));

} // namespace

namespace {

// Unlike CommandLineCase, this has no defaults and no name to compare: each row states all five
// values, including those expected when the line is turned down.
struct CrispCase {
  std::vector<const char *> arguments;
  console::Request request;
  bool crisp;
  // Where the row expects crisp to be false, this is still compared and must be centroid, the
  // value the reader leaves when no method is taken.
  fuzzy::CrispMethod method;
  bool full_precision;
};

// Same form as the printer above, but needed again because the row type differs; without it
// googletest would fall back to dumping the object's bytes.
std::ostream &operator<<(std::ostream &out, const CrispCase &c) {
  for (const char *argument : c.arguments) {
    out << '[' << argument << ']';
  }
  return out;
}

// A second fixture is needed because a suite has one parameter type.
class CrispCommandLineTest : public testing::TestWithParam<CrispCase> {};

// All four fields are compared whatever the request, so a line that is turned down must also hand
// back the defaults. For {"--crisp", "--full-precision"} the request is needs_csv_or_table, and
// crisp and full_precision must both be false although both options were given. The explained and
// exact fields are not compared here; rows that use those options check that they combine with the
// rest.
TEST_P(CrispCommandLineTest, TakesTheMethodAndThePrecision) {
  const CrispCase &c = GetParam();
  const console::CommandLine read = console::read_command_line(c.arguments);
  EXPECT_EQ(read.request, c.request);
  EXPECT_EQ(read.crisp, c.crisp);
  EXPECT_EQ(read.method, c.method);
  EXPECT_EQ(read.full_precision, c.full_precision);
}

using console::Request;
using fuzzy::CrispMethod;

// The prefix Options is used for both suites without a clash, since the fixture's name is part of
// the full test name. A bare --crisp means centroid. Repeating the same method is accepted, while
// som followed by lom is a conflict that leaves the method at centroid. With --crisp=lom, --table
// and --exact go together, though without a crisp option that pair is a conflict in the first
// suite. --full-precision needs --csv or --table, and --crisp does not stand in for either.
INSTANTIATE_TEST_SUITE_P(
    Options, CrispCommandLineTest,
    testing::Values(
        CrispCase{{"--crisp"}, Request::session, true, CrispMethod::centroid, false},
        CrispCase{{"--crisp=centroid"}, Request::session, true, CrispMethod::centroid, false},
        CrispCase{{"--crisp=bisector", "--explain"},
                  Request::session,
                  true,
                  CrispMethod::bisector,
                  false},
        CrispCase{{"--crisp=mom", "--csv"}, Request::csv, true, CrispMethod::mom, false},
        CrispCase{{"--csv", "--crisp=som", "--full-precision"},
                  Request::csv,
                  true,
                  CrispMethod::som,
                  true},
        CrispCase{
            {"--crisp=lom", "--table", "--exact"}, Request::table, true, CrispMethod::lom, false},
        CrispCase{{"--crisp=lom", "--crisp=lom"}, Request::session, true, CrispMethod::lom, false},
        CrispCase{
            {"--table", "--full-precision"}, Request::table, false, CrispMethod::centroid, true},
        CrispCase{{"--csv", "--full-precision", "--exact"},
                  Request::csv,
                  false,
                  CrispMethod::centroid,
                  true},
        CrispCase{
            {"--full-precision"}, Request::needs_csv_or_table, false, CrispMethod::centroid, false},
        CrispCase{{"--crisp", "--full-precision"},
                  Request::needs_csv_or_table,
                  false,
                  CrispMethod::centroid,
                  false},
        CrispCase{{"--crisp=median"}, Request::unknown_method, false, CrispMethod::centroid, false},
        CrispCase{{"--crisp=som", "--crisp=lom"},
                  Request::conflicting_options,
                  false,
                  CrispMethod::centroid,
                  false}));

} // namespace
