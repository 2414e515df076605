/*
 * Runs the whole program in memory, from its arguments to its exit status, and compares what it
 * writes with exact texts. The helper run feeds a string as standard input, collects both output
 * streams and counts the input left over, which shows whether an option reads anything. Tables of
 * cases cover refused arguments, options that conflict and hints for mistyped ones. Other tests
 * follow sessions, CSV and the grid table through the same entry point, while two build their own
 * streams to make a write fail or to count the writes.
 */
#include "console/program.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include "console/exit_status.hpp"
#include "console/modes/csv_queries.hpp"
#include "console/modes/grid_table.hpp"
#include "fuzzy/grid.hpp"
#include "write_recorder.hpp"

namespace {

struct Outcome {
  std::string out;
  std::string err;
  int status;
  std::streamsize input_left; // bytes of standard input never read
};

// The default input is nine bytes long, line end included. Tests that expect input_left to be 9
// rely on that to show that nothing was read, so a change here has to be made there too.
Outcome run(std::vector<const char *> arguments, const std::string &input = "24 600 4\n") {
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  const int status = console::run_program(arguments, {in, out, err});
  // For a string buffer in_avail gives the characters not yet taken, so the count drops as soon as
  // the program extracts anything.
  return {out.str(), err.str(), status, in.rdbuf()->in_avail()};
}

TEST(Program, WithoutArgumentsRunsASession) {
  // After an answer the session prompts for the next speed before it can notice the end of input.
  // That is why a lone prompt, closed by a line end, follows the last answer.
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

// What a user needs from --help: how to start it, each option, how to feed
// it, the ranges of the grid, what the statuses mean and where to read more.
TEST(Program, HelpSaysHowToUseTheProgram) {
  const std::string help = run({"--help"}).out;
  // The constants count grid points from 0, so the highest value is one less: 41 steps give
  // "(0-40)".
  const auto range = [](const char *what, int steps) {
    return std::string(what) + " (0-" + std::to_string(steps - 1) + ")";
  };
  // These are fragments looked up one by one, so the help may be reordered or extended around
  // them. The two output headers lose their last character, the line end, because the help need
  // not break the line right after them.
  for (const std::string &needed :
       {std::string("Usage: fuzzy_brake [--exact] [--explain] [--]\n"
                    "       fuzzy_brake --crisp[=METHOD] [--explain] [--]\n"
                    "       fuzzy_brake --csv [--exact | --crisp[=METHOD]] [--keep-columns]\n"
                    "                         [--full-precision] [--]\n"
                    "       fuzzy_brake --table [--crisp[=METHOD]] [--full-precision] [--]\n"
                    "       fuzzy_brake --rules FILE [--crisp[=METHOD]]\n"
                    "                   [--explain | --csv [--full-precision]] [--]\n"
                    "       fuzzy_brake --rules FILE --check\n"
                    "       fuzzy_brake --help | --version\n"),
        std::string("\n  --rules FILE\n"),
        std::string("Language (IEC 61131-7)"),
        std::string("\n  --check    with --rules"),
        std::string("COG, COA, MM, LM, RM"),
        range("a speed", fuzzy::SPEED_STEPS),
        range("a distance", fuzzy::DISTANCE_STEPS),
        range("a brake level", fuzzy::BRAKE_STEPS),
        std::string("fuzzy_brake < queries.txt"),
        std::string("\n  --exact    "),
        std::string("\n  --explain  "),
        std::string("\n  --crisp[=METHOD]\n"),
        std::string("\n               centroid  "),
        std::string("\n               bisector  "),
        std::string("\n               som, lom  "),
        std::string("\n               mom       "),
        std::string("\n               all       "),
        std::string("\n  --keep-columns\n"),
        std::string("speed,distance,brake,status (ok, no_rule, outside, rejected)"),
        std::string("distance: speed,distance,brake\n"),
        std::string("\n  --csv      "),
        std::string("\n  --table    "),
        std::string("\n  --help     "),
        std::string("\n  --version  "),
        std::string("\n  --         "),
        std::string(console::grid_table_header.substr(0, console::grid_table_header.size() - 1)),
        std::string(console::csv_output_header.substr(0, console::csv_output_header.size() - 1)),
        std::string(console::csv_input_header),
        std::string("status is ok, off_grid, outside (--exact) or rejected"),
        std::string("how\nstrongly that brake level belongs to the output of the two rules"),
        std::string("--help and --version win over everything else. --table goes with no other\n"
                    "option but --crisp, and --csv not with --explain."),
        std::string("Exit status: 0 when every value was read (or the table written); 1 when"),
        std::string("2 for an argument it does not take, options that cannot go together"),
        std::string("man fuzzy_brake\n")}) {
    EXPECT_NE(help.find(needed), std::string::npos) << needed;
  }
  std::istringstream lines(help);
  // getline drops the line end, so 80 is the width of the visible text.
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 80U) << line;
  }
}

// The statuses --help names are the ones the program returns.
TEST(Program, HelpGivesTheStatusesTheProgramReturns) {
  const std::string help = run({"--help"}).out;
  EXPECT_EQ(console::exit_all_read, 0);
  EXPECT_NE(help.find("Exit status: " + std::to_string(console::exit_all_read) + " when"),
            std::string::npos);
  // The number is built from the constant, so changing a status without changing the help fails
  // here.
  EXPECT_NE(help.find("; " + std::to_string(console::exit_fault) + " when"), std::string::npos);
  // insert puts a line end in front of the digits, so this status has to start a line of the help.
  EXPECT_NE(help.find(std::to_string(console::exit_usage).insert(0, 1, '\n') + " for an argument"),
            std::string::npos);
  // Both failures share one number, so a change to either constant alone breaks this check.
  EXPECT_EQ(console::exit_usage, console::exit_no_memory);
}

TEST(Program, VersionIsTheProjectsVersion) {
  const Outcome version = run({"--version"});
  // The macro has to expand to a string literal, since the compiler joins it to the literals on
  // either side.
  EXPECT_EQ(version.out, "fuzzy_brake " FUZZY_BRAKE_PROJECT_VERSION "\n");
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.input_left, 9);
}

struct RefusalCase {
  std::vector<const char *> arguments;
  std::string shown; // the argument as the message quotes it
};

// Prints the quoted form, so the raw escape bytes in one of the cases stay out of the test log.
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
  // The line above follows the constant wherever it goes. This one pins the number itself, which
  // scripts calling the program may test for.
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.input_left, 9);
}

// The message quotes with single quotes, so a single quote inside gets a backslash, as a backslash
// does. An empty argument is shown as '' and the 41-character one is cut to 40 with three dots
// after the closing quote. After "--", even --help and --version count as stray arguments.
INSTANTIATE_TEST_SUITE_P(
    Arguments, RefusalTest,
    testing::Values(RefusalCase{{"queries.txt"}, "'queries.txt'"}, RefusalCase{{"-x"}, "'-x'"},
                    RefusalCase{{"--", "--help"}, "'--help'"},
                    RefusalCase{{"--table", "out.csv"}, "'out.csv'"},
                    RefusalCase{{"--csv", "queries.csv"}, "'queries.csv'"},
                    RefusalCase{{"--", "--version"}, "'--version'"}, RefusalCase{{""}, "''"},
                    RefusalCase{{"it's"}, R"('it\'s')"},
                    RefusalCase{{"\x1b[2J\xff"}, R"('\x1b[2J\xff')"},
                    RefusalCase{{"a\\b"}, R"('a\\b')"},
                    RefusalCase{{"0123456789012345678901234567890123456789X"},
                                "'0123456789012345678901234567890123456789'..."}));

// Buffers everything and fails at the first flush, as a full disk does.
struct FailingDevice : std::stringbuf {
  // A flush of the stream ends up here, and -1 makes the stream set its badbit. errno is set as a
  // failing system write would set it, because the expected message ends with the text for ENOSPC.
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
    // The text fits in the buffer without complaint, so the fault shows only if the program
    // flushes and checks the stream before it returns.
    EXPECT_EQ(console::run_program(arguments, {in, out, err}), console::exit_fault) << option;
    EXPECT_EQ(err.str(), "fuzzy_brake: cannot write standard output: No space left on device\n");
  }
}

TEST(Program, TheTableOptionWritesEveryPointAndReadsNothing) {
  const Outcome table = run({"--table"});
  // The first and last rows together pin the order and the extent of the grid. In the row for
  // 24,600,4 the last three fields are the degrees of rule 1 and rule 2 and then their maximum,
  // 0.5.
  EXPECT_TRUE(table.out.starts_with(std::string(console::grid_table_header) + "0,0,0,0,0,0\n"));
  EXPECT_TRUE(table.out.ends_with("\n40,1000,10,0,0,0\n"));
  EXPECT_NE(table.out.find("\n24,600,4,0.5,0.25,0.5\n"), std::string::npos);
  EXPECT_EQ(table.err, "");
  EXPECT_EQ(table.status, console::exit_done);
  EXPECT_EQ(table.input_left, 9);
}

TEST(Program, TheExplainOptionExplainsEachAnswer) {
  // The second query lies outside the grid. Its reason goes to standard output as part of the
  // explanation, and the status still says that everything was read.
  const Outcome explained = run({"--explain"}, "24 600 4\n41 700 4\n");
  EXPECT_EQ(explained.out, "Input speed: Input distance: Input brake: Total_Mui = 0.5\n"
                           "  at the grid point speed 24, distance 600, brake 4\n"
                           "  rule 1: min(speed_20 0.5, distance_700 0.5) * brake_4 1 = 0.5\n"
                           "  rule 2: min(speed_28 0.5, distance_500 0.5) * brake_5 0.5 = 0.25\n"
                           "  total: max(rule 1 0.5, rule 2 0.25) = 0.5\n"
                           "\n"
                           "Input speed: Input distance: Input brake: "
                           "no grid point: speed 41 is outside 0 to 40\n"
                           "\n"
                           "Input speed: \n");
  EXPECT_EQ(explained.status, console::exit_all_read);
}

// "--" only ends the options: the session after it is the plain one, or the
// one the options before it asked for.
TEST(Program, EndOfOptionsRunsTheSessionAskedFor) {
  EXPECT_EQ(run({"--"}).out, run({}).out);
  EXPECT_EQ(run({"--explain", "--"}).out, run({"--explain"}).out);
  // Without this check the line above would also pass if --explain were ignored altogether.
  EXPECT_NE(run({"--explain"}).out, run({}).out);
}

// Before "--", --help and --version print and exit 0 whatever else is given,
// a stray argument or options that cannot go together included.
TEST(Program, HelpAndVersionWinWhateverElseIsGiven) {
  // The first element is spelled out as a vector because the type of the whole list is deduced
  // from it; nested braces alone would give the compiler nothing to deduce from. The cases with
  // both options show that --help beats --version in either order.
  for (const std::vector<const char *> &arguments : {std::vector<const char *>{"--table", "--help"},
                                                     {"--explain", "--help", "--version"},
                                                     {"--table", "--explain", "--help"},
                                                     {"--version", "--help"},
                                                     {"--help", "bogus"},
                                                     {"bogus", "--help"},
                                                     {"--help", "--", "x"},
                                                     {"--csv", "--explain", "--help"}}) {
    const Outcome help = run(arguments);
    EXPECT_EQ(help.out, console::help_text) << arguments[0];
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.status, console::exit_done);
    EXPECT_EQ(help.input_left, 9);
  }
  // In the last case --help stands after "--" and so is a stray argument, not an option. It
  // neither wins over --version nor gets refused.
  for (const std::vector<const char *> &arguments :
       {std::vector<const char *>{"--table", "--version"},
        {"--version", "bogus"},
        {"bogus", "--version"},
        {"--version", "--", "--help"}}) {
    const Outcome version = run(arguments);
    EXPECT_EQ(version.out, "fuzzy_brake " FUZZY_BRAKE_PROJECT_VERSION "\n") << arguments[0];
    EXPECT_EQ(version.status, console::exit_done);
  }
}

struct ConflictCase {
  std::vector<const char *> arguments;
  std::string said; // the first line of the refusal
};

std::ostream &operator<<(std::ostream &out, const ConflictCase &c) { return out << c.said; }

class ConflictTest : public testing::TestWithParam<ConflictCase> {};

TEST_P(ConflictTest, IsRefusedBeforeAnythingIsRead) {
  const Outcome refused = run(GetParam().arguments);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "fuzzy_brake: " + GetParam().said +
                             "\nfuzzy_brake: Try 'fuzzy_brake --help' for more information.\n");
  EXPECT_EQ(refused.status, console::exit_usage);
  EXPECT_EQ(refused.input_left, 9);
}

// The message names two different options in a fixed order, however they were typed: both orders
// of --table and --explain give the same text. Two --crisp options are named as typed, in the
// order given. A plain --crisp means centroid, so --crisp=centroid beside it is no conflict and
// --crisp=lom is the one refused. An empty method is refused and not taken as the default.
INSTANTIATE_TEST_SUITE_P(
    Options, ConflictTest,
    testing::Values(
        ConflictCase{{"--table", "--explain"}, "--explain and --table cannot be used together"},
        ConflictCase{{"--explain", "--table", "--"},
                     "--explain and --table cannot be used together"},
        ConflictCase{{"--table", "--exact"}, "--exact and --table cannot be used together"},
        ConflictCase{{"--csv", "--table"}, "--csv and --table cannot be used together"},
        ConflictCase{{"--csv", "--explain"}, "--explain and --csv cannot be used together"},
        ConflictCase{{"--exact", "--explain", "--csv"},
                     "--explain and --csv cannot be used together"},
        // --crisp lifts no conflict but --exact's with --table, where it changes nothing.
        ConflictCase{{"--crisp", "--table", "--explain"},
                     "--explain and --table cannot be used together"},
        ConflictCase{{"--crisp", "--csv", "--table"}, "--csv and --table cannot be used together"},
        ConflictCase{{"--crisp=som", "--csv", "--explain"},
                     "--explain and --csv cannot be used together"},
        ConflictCase{{"--crisp=som", "--crisp", "--crisp=som"},
                     "--crisp=som and --crisp cannot be used together"},
        ConflictCase{{"--crisp", "--crisp=centroid", "--crisp=lom"},
                     "--crisp and --crisp=lom cannot be used together"},
        // Methods are refused first, then stray arguments come before them.
        ConflictCase{
            {"--crisp=median"},
            "unknown method 'median' for --crisp (centroid, bisector, mom, som, lom, all)"},
        ConflictCase{{"--crisp=", "--table", "--explain"},
                     "unknown method '' for --crisp (centroid, bisector, mom, som, lom, all)"},
        ConflictCase{
            {"--crisp=Centroid", "--crisp=x"},
            "unknown method 'Centroid' for --crisp (centroid, bisector, mom, som, lom, all)"},
        ConflictCase{{"--crisp=median", "queries.txt"}, "unexpected argument 'queries.txt'"},
        ConflictCase{{"--crispy"}, "unexpected argument '--crispy'"},
        ConflictCase{{"--", "--crisp"}, "unexpected argument '--crisp'"}));

TEST(Program, TheCrispOptionAsksForSpeedAndDistanceAlone) {
  // The input covers a query on one line, a query split over two lines, a speed outside the grid
  // and a point where no rule applies. The last two both leave just an empty line after the
  // prompts, with no error and no change of status.
  const Outcome crisp = run({"--crisp"}, "22 650\n24\n600\n41 700\n5 650\n");
  // At 22 and 650 rule 1 has strength 0.75 around brake 4 and rule 2 has 0.25 around brake 5, so
  // the centroid lies much nearer to 4. At 24 and 600 both have 0.5 and the result is halfway,
  // 4.5.
  EXPECT_EQ(crisp.out, "Input speed: Input distance: Brake = 4.12745\n\n"
                       "Input speed: Input distance: Brake = 4.5\n\n"
                       "Input speed: Input distance: \n"
                       "Input speed: Input distance: \n"
                       "Input speed: \n");
  EXPECT_EQ(crisp.err, "");
  EXPECT_EQ(crisp.status, console::exit_all_read);
  // --exact beside it changes nothing, and each method answers its own way.
  EXPECT_EQ(run({"--exact", "--crisp", "--exact"}, "22 650\n24\n600\n41 700\n5 650\n").out,
            crisp.out);
  EXPECT_EQ(run({"--crisp=bisector"}, "22 650\n").out,
            "Input speed: Input distance: Brake = 4.06351\n\nInput speed: \n");
  // With both rules at 0.5 the output is highest at brake 4 and again at brake 5. So som gives 4,
  // lom gives 5, and mom gives their mean, 4.5.
  for (const auto &[method, level] :
       {std::pair{"--crisp=mom", "4.5"}, std::pair{"--crisp=som", "4"},
        std::pair{"--crisp=lom", "5"}, std::pair{"--crisp=centroid", "4.5"}}) {
    EXPECT_EQ(run({method}, "24 600\n").out,
              "Input speed: Input distance: Brake = " + std::string(level) + "\n\nInput speed: \n")
        << method;
  }
}

TEST(Program, TheCrispSessionEndsAndRejectsAsASessionDoes) {
  // The input stops after a speed. The answer already written stands, the open prompt line is
  // closed, and the missing distance turns the status into a fault.
  const Outcome cut = run({"--crisp"}, "22 650\n24\n");
  EXPECT_EQ(cut.out, "Input speed: Input distance: Brake = 4.12745\n\n"
                     "Input speed: Input distance: \n");
  EXPECT_EQ(cut.err, "fuzzy_brake: input ended before the query was complete\n");
  EXPECT_EQ(cut.status, console::exit_fault);
  // The rest of a rejected line is dropped. Otherwise the 1 after "fast" would be read as the next
  // speed and shift the values that follow.
  const Outcome rejected = run({"--crisp"}, "fast 1\n22 abc\n22 650\n");
  EXPECT_EQ(rejected.out, "Input speed: \nInput speed: Input distance: \n"
                          "Input speed: Input distance: Brake = 4.12745\n\nInput speed: \n");
  EXPECT_EQ(rejected.err, "fuzzy_brake: speed: \"fast\" is not a number\n"
                          "fuzzy_brake: distance: \"abc\" is not a number\n");
  EXPECT_EQ(rejected.status, console::exit_fault);
}

TEST(Program, TheCrispOptionGoesWithCsvAndTable) {
  // The heading line of the input gets no answer row, and commas and spaces both separate values.
  // Where a session shows the same empty line for both, the status column tells a point without a
  // rule from one outside the grid.
  const Outcome csv = run({"--csv", "--crisp"}, "speed,distance\n22,650\n5 650\n41,1\n");
  EXPECT_EQ(csv.out, "speed,distance,brake,status\n22,650,4.12745,ok\n5,650,,no_rule\n"
                     "41,1,,outside\n");
  EXPECT_EQ(csv.status, console::exit_all_read);
  // --exact is refused beside --table alone, but passes here because --crisp is given as well.
  const Outcome table = run({"--table", "--crisp=lom", "--exact"});
  // The second row shows that distance moves faster than speed. A point where no rule applies
  // keeps its row, with the brake field left empty.
  EXPECT_TRUE(table.out.starts_with("speed,distance,brake\n0,0,\n0,1,\n"));
  EXPECT_NE(table.out.find("\n24,600,5\n"), std::string::npos);
  EXPECT_TRUE(table.out.ends_with("\n40,1000,\n"));
  EXPECT_EQ(table.status, console::exit_done);
  EXPECT_EQ(table.input_left, 9);
}

struct LearnersArgument {
  std::vector<const char *> arguments;
  std::string first_line; // of the refusal
};

class LearnersArgumentTest : public testing::TestWithParam<LearnersArgument> {};

// A method typed as an argument of its own is refused with the option it
// seems to mean; any other stray argument without a guess.
TEST_P(LearnersArgumentTest, IsRefusedWithAHint) {
  const Outcome refused = run(GetParam().arguments);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "fuzzy_brake: " + GetParam().first_line +
                             "\nfuzzy_brake: Try 'fuzzy_brake --help' for more information.\n");
  EXPECT_EQ(refused.status, console::exit_usage);
}

// The hint ignores case and leading dashes, so LOM and --bisector are both recognised, and it is
// given after "--" too. A word that is no method, such as median, gets the plain refusal.
INSTANTIATE_TEST_SUITE_P(
    Arguments, LearnersArgumentTest,
    testing::Values(
        LearnersArgument{{"--crisp", "mom"},
                         "unexpected argument 'mom'; did you mean --crisp=mom?"},
        LearnersArgument{{"--csv", "--crisp", "--bisector"},
                         "unexpected argument '--bisector'; did you mean --crisp=bisector?"},
        LearnersArgument{{"LOM"}, "unexpected argument 'LOM'; did you mean --crisp=lom?"},
        LearnersArgument{{"--crisp", "all"},
                         "unexpected argument 'all'; did you mean --crisp=all?"},
        LearnersArgument{{"--crisp", "median"}, "unexpected argument 'median'"},
        LearnersArgument{{"--crisp", "--", "som"},
                         "unexpected argument 'som'; did you mean --crisp=som?"},
        LearnersArgument{{"--keep-columns"}, "--keep-columns goes only with --csv"},
        LearnersArgument{{"--crisp=all", "--crisp=mom"},
                         "--crisp=all and --crisp=mom cannot be used together"}));

// --crisp=all: a line for each method in a session, a column for each in a table.
TEST(Program, AllMethodsAreAnsweredSideBySide) {
  // The second query matches no rule. It leaves a single empty line, not five labelled lines
  // without a value.
  const Outcome session = run({"--crisp=all"}, "24 600\n5 650\n");
  EXPECT_EQ(session.out, "Input speed: Input distance: Brake (centroid) = 4.5\n"
                         "Brake (bisector) = 4.5\nBrake (mom) = 4.5\nBrake (som) = 4\n"
                         "Brake (lom) = 5\n\nInput speed: Input distance: \nInput speed: \n");
  EXPECT_EQ(session.status, console::exit_all_read);
  const Outcome table = run({"--table", "--crisp=all"});
  // Five commas after 0,0 are five empty fields, one for each method, so the rows keep the width
  // of the heading.
  EXPECT_TRUE(table.out.starts_with("speed,distance,centroid,bisector,mom,som,lom\n0,0,,,,,\n"));
  EXPECT_NE(table.out.find("\n24,600,4.5,4.5,4.5,4,5\n"), std::string::npos);
  EXPECT_EQ(table.status, console::exit_done);
  const Outcome csv =
      run({"--csv", "--crisp=all", "--keep-columns"}, "n,speed,distance\n1,22,650\n");
  // Speed and distance are found by their names in the heading, although n comes first in the
  // input. The kept column moves to the end, after the status.
  EXPECT_EQ(csv.out, "speed,distance,centroid,bisector,mom,som,lom,status,n\n"
                     "22,650,4.12745,4.06351,4,4,4,ok,1\n");
}

TEST(Program, TheCsvOptionAnswersLinesWithoutPrompts) {
  // Without --exact a brake of 4.5 is cut to 4, where brake_4 is 1, so the degree is 0.75 * 1 =
  // 0.75. With --exact the 4.5 itself gives 0.75 * 0.75 = 0.5625. The values in the row are echoed
  // as given either way, and the status for speed 41 changes from off_grid to outside.
  const Outcome plain = run({"--csv"}, "24,600,4\n22 650 4.5\n41,700,4\n");
  EXPECT_EQ(plain.out, std::string(console::csv_output_header) +
                           "24,600,4,0.5,ok\n22,650,4.5,0.75,ok\n41,700,4,,off_grid\n");
  EXPECT_EQ(plain.status, console::exit_all_read);
  const Outcome exact = run({"--exact", "--csv"}, "24,600,4\n22 650 4.5\n41,700,4\n");
  EXPECT_EQ(exact.out, std::string(console::csv_output_header) +
                           "24,600,4,0.5,ok\n22,650,4.5,0.5625,ok\n41,700,4,,outside\n");
  EXPECT_EQ(exact.status, console::exit_all_read);
}

TEST(Program, TheExactOptionEvaluatesTheValuesThemselves) {
  EXPECT_EQ(run({"--exact"}, "22 650 4.5\n").out,
            "Input speed: Input distance: Input brake: Total_Mui = 0.5625\n\nInput speed: \n");
  // The second line says "at speed 22" where the plain explanation says "at the grid point", since
  // nothing was truncated to reach it.
  EXPECT_EQ(run({"--explain", "--exact"}, "22 650 4.5\n").out,
            "Input speed: Input distance: Input brake: Total_Mui = 0.5625\n"
            "  at speed 22, distance 650, brake 4.5\n"
            "  rule 1: min(speed_20 0.75, distance_700 0.75) * brake_4 0.75 = 0.5625\n"
            "  rule 2: min(speed_28 0.25, distance_500 0.25) * brake_5 0.75 = 0.1875\n"
            "  total: max(rule 1 0.5625, rule 2 0.1875) = 0.5625\n"
            "\nInput speed: \n");
}

// Both lines of a refusal go out in one write, so that they stay together on a
// standard error that other programs share.
TEST(Program, ARefusalIsOneWrite) {
  for (const std::vector<const char *> &arguments : {std::vector<const char *>{"queries.txt"},
                                                     {"--table", "--explain"},
                                                     {"--csv", "--explain"}}) {
    std::istringstream in;
    std::ostringstream out;
    test_support::WriteRecorder recorder;
    std::ostream err(&recorder);
    EXPECT_EQ(console::run_program(arguments, {in, out, err}), console::exit_usage);
    // This has to be an ASSERT, because the next line reads the first element and would run off an
    // empty vector.
    ASSERT_EQ(recorder.writes.size(), 1U) << arguments[0];
    EXPECT_TRUE(recorder.writes[0].ends_with(
        "\nfuzzy_brake: Try 'fuzzy_brake --help' for more information.\n"));
  }
}

} // namespace
