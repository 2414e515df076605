#include "console/program.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include "console/exit_status.hpp"

namespace {

struct Outcome {
  std::string out;
  std::string err;
  int status;
  std::streamsize input_left; // bytes of standard input never read
};

Outcome run(std::vector<const char *> arguments, const std::string &input = "24 600 4\n") {
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  const int status = console::run_program(arguments, {in, out, err});
  return {out.str(), err.str(), status, in.rdbuf()->in_avail()};
}

TEST(Program, WithoutArgumentsRunsASession) {
  const Outcome session = run({});
  EXPECT_EQ(session.out, "Input speed: Input distance: Input brake: Total_Mui = 0.5\n\n"
                         "Input speed: \n");
  EXPECT_EQ(session.status, console::exit_all_read);
}

TEST(Program, HelpGoesToStandardOutputAndReadsNothing) {
  const Outcome help = run({"--help"});
  EXPECT_EQ(help.out, console::help_text);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.input_left, 9);
}

// What a user needs from --help: how to start it, how to feed it, what the
// statuses mean and where to read more.
TEST(Program, HelpSaysHowToUseTheProgram) {
  const std::string help = run({"--help"}).out;
  for (const char *needed :
       {"Usage: fuzzy_brake [--help | --version]\n", "fuzzy_brake < queries.txt", "Exit status: 0",
        "1 when", "2 for", "man fuzzy_brake\n", "--version"}) {
    EXPECT_NE(help.find(needed), std::string::npos) << needed;
  }
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 80U) << line;
  }
}

TEST(Program, VersionIsTheProjectsVersion) {
  const Outcome version = run({"--version"});
  EXPECT_EQ(version.out, "fuzzy_brake " FUZZY_BRAKE_PROJECT_VERSION "\n");
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.input_left, 9);
}

struct RefusalCase {
  std::vector<const char *> arguments;
  std::string shown; // the argument as the message quotes it
};

std::ostream &operator<<(std::ostream &out, const RefusalCase &c) { return out << c.shown; }

class RefusalTest : public testing::TestWithParam<RefusalCase> {};

// Refused before the tables are built or a byte of input is read, with
// nothing on standard output.
TEST_P(RefusalTest, NamesTheArgumentAndPointsToHelp) {
  const Outcome refused = run(GetParam().arguments);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "fuzzy_brake: unexpected argument " + GetParam().shown +
                             "\nfuzzy_brake: Try 'fuzzy_brake --help' for more information.\n");
  EXPECT_EQ(refused.status, console::exit_usage);
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.input_left, 9);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, RefusalTest,
    testing::Values(RefusalCase{{"queries.txt"}, "'queries.txt'"}, RefusalCase{{"-x"}, "'-x'"},
                    RefusalCase{{"--help", "24"}, "'24'"}, RefusalCase{{""}, "''"},
                    RefusalCase{{"it's"}, R"('it\'s')"},
                    RefusalCase{{"\x1b[2J\xff"}, R"('\x1b[2J\xff')"},
                    RefusalCase{{"a\\b"}, R"('a\\b')"},
                    RefusalCase{{"0123456789012345678901234567890123456789X"},
                                "'0123456789012345678901234567890123456789'..."}));

// Buffers everything and fails at the first flush, as a full disk does.
struct FailingDevice : std::stringbuf {
  int sync() override {
    errno = ENOSPC;
    return -1;
  }
};

TEST(Program, AFailedWriteOfTheHelpIsReported) {
  for (const char *option : {"--help", "--version"}) {
    std::istringstream in("");
    FailingDevice device;
    std::ostream out(&device);
    std::ostringstream err;
    const std::vector<const char *> arguments{option};
    EXPECT_EQ(console::run_program(arguments, {in, out, err}), console::exit_fault) << option;
    EXPECT_EQ(err.str(), "fuzzy_brake: cannot write standard output: No space left on device\n");
  }
}

} // namespace
