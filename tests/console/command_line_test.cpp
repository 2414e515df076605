#include "console/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CommandLineCase {
  std::vector<const char *> arguments;
  console::Request request;
  std::string refused; // the argument named in the refusal
};

std::ostream &operator<<(std::ostream &out, const CommandLineCase &c) {
  for (const char *argument : c.arguments) {
    out << '[' << argument << ']';
  }
  return out;
}

class ReadCommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(ReadCommandLineTest, TakesItsOptionsAndRefusesEverythingElse) {
  const CommandLineCase &c = GetParam();
  const console::CommandLine read = console::read_command_line(c.arguments);
  EXPECT_EQ(read.request, c.request);
  EXPECT_EQ(std::string(read.refused_argument), c.refused);
}

using console::Request;
constexpr Request refused = Request::unexpected_argument;

INSTANTIATE_TEST_SUITE_P(
    Arguments, ReadCommandLineTest,
    testing::Values(CommandLineCase{{}, Request::session, ""},
                    CommandLineCase{{"--help"}, Request::help, ""},
                    CommandLineCase{{"--version"}, Request::version, ""},
                    CommandLineCase{{"--explain"}, Request::explained_session, ""},
                    CommandLineCase{{"--table"}, Request::table, ""},
                    CommandLineCase{{"--explain", "--explain"}, Request::explained_session, ""},
                    CommandLineCase{{"--table", "--table"}, Request::table, ""},
                    // --help wins over every other option, --version over the rest.
                    CommandLineCase{{"--version", "--help"}, Request::help, ""},
                    CommandLineCase{{"--help", "--version"}, Request::help, ""},
                    CommandLineCase{{"--table", "--help"}, Request::help, ""},
                    CommandLineCase{{"--explain", "--help"}, Request::help, ""},
                    CommandLineCase{{"--table", "--explain", "--help"}, Request::help, ""},
                    CommandLineCase{{"--explain", "--version"}, Request::version, ""},
                    CommandLineCase{{"--table", "--version"}, Request::version, ""},
                    // A table and an explained session cannot both be had.
                    CommandLineCase{{"--table", "--explain"}, Request::conflicting_options, ""},
                    CommandLineCase{{"--explain", "--table"}, Request::conflicting_options, ""},
                    // "--" ends the options; the program takes no operands after it.
                    CommandLineCase{{"--"}, Request::session, ""},
                    CommandLineCase{{"--explain", "--"}, Request::explained_session, ""},
                    CommandLineCase{{"--table", "--"}, Request::table, ""},
                    CommandLineCase{{"--", "--help"}, refused, "--help"},
                    CommandLineCase{{"--", "--"}, refused, "--"},
                    CommandLineCase{{"--", "queries.txt"}, refused, "queries.txt"},
                    CommandLineCase{{"--help", "--", "x"}, refused, "x"},
                    CommandLineCase{{"queries.txt"}, refused, "queries.txt"},
                    CommandLineCase{{"-x"}, refused, "-x"},
                    CommandLineCase{{"24", "600", "4"}, refused, "24"},
                    CommandLineCase{{""}, refused, ""}, CommandLineCase{{"-h"}, refused, "-h"},
                    CommandLineCase{{"--help=x"}, refused, "--help=x"},
                    CommandLineCase{{"--HELP"}, refused, "--HELP"},
                    CommandLineCase{{"--explained"}, refused, "--explained"},
                    CommandLineCase{{"--tab"}, refused, "--tab"},
                    CommandLineCase{{"-"}, refused, "-"}, CommandLineCase{{"---"}, refused, "---"},
                    // A file given with an option is still refused, never ignored, and the
                    // first stray argument is the one named.
                    CommandLineCase{{"--help", "queries.txt"}, refused, "queries.txt"},
                    CommandLineCase{{"--table", "out.csv"}, refused, "out.csv"},
                    CommandLineCase{{"--version", "a", "b"}, refused, "a"},
                    CommandLineCase{{"a", "--"}, refused, "a"}));

} // namespace
