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

TEST_P(ReadCommandLineTest, TakesOnlyHelpAndVersion) {
  const CommandLineCase &c = GetParam();
  const console::CommandLine read = console::read_command_line(c.arguments);
  EXPECT_EQ(read.request, c.request);
  EXPECT_EQ(std::string(read.refused_argument), c.refused);
}

using console::Request;

INSTANTIATE_TEST_SUITE_P(
    Arguments, ReadCommandLineTest,
    testing::Values(CommandLineCase{{}, Request::session, ""},
                    CommandLineCase{{"--help"}, Request::help, ""},
                    CommandLineCase{{"--version"}, Request::version, ""},
                    CommandLineCase{{"--version", "--help"}, Request::version, ""},
                    CommandLineCase{{"--help", "--version"}, Request::help, ""},
                    CommandLineCase{{"queries.txt"}, Request::refused, "queries.txt"},
                    CommandLineCase{{"-x"}, Request::refused, "-x"},
                    CommandLineCase{{"24", "600", "4"}, Request::refused, "24"},
                    CommandLineCase{{""}, Request::refused, ""},
                    CommandLineCase{{"-h"}, Request::refused, "-h"},
                    CommandLineCase{{"--help=x"}, Request::refused, "--help=x"},
                    CommandLineCase{{"--HELP"}, Request::refused, "--HELP"},
                    CommandLineCase{{"-"}, Request::refused, "-"},
                    CommandLineCase{{"--"}, Request::refused, "--"},
                    // A file given with --help is still refused, never ignored.
                    CommandLineCase{{"--help", "queries.txt"}, Request::refused, "queries.txt"},
                    CommandLineCase{{"--version", "a", "b"}, Request::refused, "a"}));

} // namespace
