/*
 * Drives the interactive query loop with strings as input and compares its prompts, answers, error
 * messages and status. The fixture holds one set of rule tables, and its run method makes fresh
 * streams for each session. Tables of cases cover answered points, points off the grid, input that
 * stops within a query and tokens that are not numbers. The remaining tests check how the loop
 * moves from one query to the next, how it stops when output fails, and answer_query on its own.
 */
#include "console/query_loop.hpp"

#include <gtest/gtest.h>

#include "printable.hpp"

#include <sstream>
#include <string>

namespace {

// The prompts run together because the typed values and their line ends are never part of the
// output.
constexpr const char *prompts = "Input speed: Input distance: Input brake: ";

std::string answered(const std::string &degree) {
  return std::string(prompts) + "Total_Mui = " + degree + "\n\n";
}
std::string unmatched() { return std::string(prompts) + "\n"; }
// The loop has to prompt before it can find the input at its end, so a session that runs out
// between queries ends with this text.
constexpr const char *closing = "Input speed: \n";

struct Session {
  std::string out;
  std::string err;
  int status;
};

// The tables are built once; every session runs against them.
class QueryLoopTest : public testing::Test {
protected:
  // GoogleTest calls this once per suite, and each class derived from this fixture is a suite of
  // its own using the same pointer. That works because suites run one after another and the
  // teardown frees the tables before the next set-up replaces them.
  static void SetUpTestSuite() { tables = new fuzzy::RuleTables(fuzzy::build_rule_tables()); }
  static void TearDownTestSuite() {
    delete tables;
    tables = nullptr;
  }
  // Dereferences the shared tables, so it may be called only between the suite's set-up and
  // teardown.
  static Session run(const std::string &input) {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int status = console::run_queries(*tables, in, out, err);
    return {out.str(), err.str(), status};
  }
  static fuzzy::RuleTables *tables;
};

fuzzy::RuleTables *QueryLoopTest::tables = nullptr;

struct QueryCase {
  const char *input;
  const char *printed; // nullptr: no point matches
};

std::ostream &operator<<(std::ostream &out, const QueryCase &c) {
  return out << test_support::printable(c.input);
}

class QueryTableTest : public QueryLoopTest, public testing::WithParamInterface<QueryCase> {};

TEST_P(QueryTableTest, PrintsTheDegreeOfThePointTheValuesTruncateTo) {
  const QueryCase &c = GetParam();
  const Session session = run(c.input);
  // A point off the grid is no error: the prompts are followed by an empty line and the status
  // stays the same.
  const std::string cycle = c.printed != nullptr ? answered(c.printed) : unmatched();
  EXPECT_EQ(session.out, cycle + closing);
  EXPECT_EQ(session.err, "");
  EXPECT_EQ(session.status, console::exit_all_read);
}

// Values are cut towards zero before the lookup: 24.9 600.7 4.5 becomes 24 600 4, and -0.5 becomes
// 0 and stays on the grid while -1 does not. For 20 699 3 the degree is min(1, 0.995) * 0.5 =
// 0.4975. The large values must not wrap around: 4294967300 is 2^32 + 4 and would become brake 4
// if cut to 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Queries, QueryTableTest,
    testing::Values(QueryCase{"20 700 4\n", "1"}, QueryCase{"28 500 5\n", "1"},
                    QueryCase{"24 600 4\n", "0.5"}, QueryCase{"24.9 600.7 4.5\n", "0.5"},
                    QueryCase{"22 650 4\n", "0.75"}, QueryCase{"20 699 3\n", "0.4975"},
                    QueryCase{"27 699 4\n", "0.125"}, QueryCase{"26 520 5\n", "0.75"},
                    QueryCase{"28 699 4\n", "0.0025"}, QueryCase{"27 699 5\n", "0.0625"},
                    QueryCase{"0 0 0\n", "0"}, QueryCase{"-0.5 700 4\n", "0"},
                    QueryCase{"40 1000 10\n", "0"}, QueryCase{"20 1e3 4\n", "0"},
                    QueryCase{"2e1 7e2 4e0\n", "1"}, QueryCase{"24\n600\n4\n", "0.5"},
                    QueryCase{"41 700 4\n", nullptr}, QueryCase{"-1 700 4\n", nullptr},
                    QueryCase{"20 1001 4\n", nullptr}, QueryCase{"20 700 11\n", nullptr},
                    QueryCase{"1e10 700 4\n", nullptr}, QueryCase{"-1e10 700 4\n", nullptr},
                    QueryCase{"2147483648 700 4\n", nullptr},
                    QueryCase{"20 700 -2147483649\n", nullptr},
                    QueryCase{"20 700 4294967300\n", nullptr}));

TEST_F(QueryLoopTest, AnswersCycleAfterCycle) {
  // Line ends count as plain space between accepted values, so the last line holds two whole
  // queries.
  const Session session = run("20 700 4\n41 0 0\n24 600 4 28 500 5\n");
  EXPECT_EQ(session.out, answered("1") + unmatched() + answered("0.5") + answered("1") + closing);
  EXPECT_EQ(session.status, console::exit_all_read);
}

TEST_F(QueryLoopTest, EndsAtOnceOnEmptyInput) {
  const Session session = run("");
  EXPECT_EQ(session.out, closing);
  EXPECT_EQ(session.err, "");
  EXPECT_EQ(session.status, console::exit_all_read);
}

TEST_F(QueryLoopTest, AcceptsTheLastValueWithoutALineEnd) {
  const Session session = run("24 600 4");
  EXPECT_EQ(session.out, answered("0.5") + closing);
  EXPECT_EQ(session.status, console::exit_all_read);
}

struct CutOffCase {
  const char *input;
  const char *out;
};

std::ostream &operator<<(std::ostream &out, const CutOffCase &c) {
  return out << test_support::printable(c.input);
}

class CutOffQueryTest : public QueryLoopTest, public testing::WithParamInterface<CutOffCase> {};

TEST_P(CutOffQueryTest, ReportsTheIncompleteQueryAndFails) {
  const Session session = run(GetParam().input);
  EXPECT_EQ(session.out, GetParam().out);
  EXPECT_EQ(session.err, "input ended before the query was complete\n");
  EXPECT_EQ(session.status, console::exit_input_fault);
}

// Blank lines do not complete a query. In the last case the first answer still appears before the
// second query is cut off.
INSTANTIATE_TEST_SUITE_P(
    EndOfInput, CutOffQueryTest,
    testing::Values(CutOffCase{"24", "Input speed: Input distance: \n"},
                    CutOffCase{"24 600\n", "Input speed: Input distance: Input brake: \n"},
                    CutOffCase{"20 700 4\n24 \n\n",
                               "Input speed: Input distance: Input brake: Total_Mui = 1\n\n"
                               "Input speed: Input distance: \n"}));

struct RejectCase {
  const char *input;
  const char *out_before_closing; // the output of the rejected cycle
  const char *err;
};

std::ostream &operator<<(std::ostream &out, const RejectCase &c) {
  return out << test_support::printable(c.input);
}

class RejectedValueTest : public QueryLoopTest, public testing::WithParamInterface<RejectCase> {};

TEST_P(RejectedValueTest, ReportsTheTokenAndAnswersNothingForThatLine) {
  const RejectCase &c = GetParam();
  const Session session = run(c.input);
  EXPECT_EQ(session.out, std::string(c.out_before_closing) + closing);
  EXPECT_EQ(session.err, c.err);
  EXPECT_EQ(session.status, console::exit_input_fault);
}

// nan and inf are refused although strtod would read them, and so is 1e400, which is too large for
// a double. The escape and bell bytes in one token must reach the message as \x1b and \x07, not
// raw.
INSTANTIATE_TEST_SUITE_P(
    BadTokens, RejectedValueTest,
    testing::Values(
        RejectCase{"abc\n", "Input speed: \n", "speed: \"abc\" is not a number\n"},
        RejectCase{"24 abc 4\n", "Input speed: Input distance: \n",
                   "distance: \"abc\" is not a number\n"},
        RejectCase{"24 600 4x\n", "Input speed: Input distance: Input brake: \n",
                   "brake: \"4x\" is not a number\n"},
        RejectCase{"1,5 600 4\n", "Input speed: \n", "speed: \"1,5\" is not a number\n"},
        RejectCase{"nan 600 4\n", "Input speed: \n", "speed: \"nan\" is not a number\n"},
        RejectCase{"24 inf 4\n", "Input speed: Input distance: \n",
                   "distance: \"inf\" is not a number\n"},
        RejectCase{"1e400 600 4\n", "Input speed: \n", "speed: \"1e400\" is not a number\n"},
        RejectCase{"\x1b]0;pwned\x07 1 2\n", "Input speed: \n",
                   "speed: \"\\x1b]0;pwned\\x07\" is not a number\n"},
        // The rest of the rejected line is dropped, even numbers on it.
        RejectCase{"abc 20 700 4\n", "Input speed: \n", "speed: \"abc\" is not a number\n"}));

TEST_F(QueryLoopTest, CarriesOnWithTheNextLineAfterARejectedValue) {
  // After abc the first line still holds 20 700 4, a complete query with degree 1. That this
  // answer is missing shows the line was dropped to its end.
  const Session session = run("24 abc 4 20 700 4\n20 699 3\n");
  EXPECT_EQ(session.out, "Input speed: Input distance: \n" + answered("0.4975") + closing);
  EXPECT_EQ(session.err, "distance: \"abc\" is not a number\n");
  EXPECT_EQ(session.status, console::exit_input_fault);
}

TEST_F(QueryLoopTest, ReadsATinyNumberAsZero) {
  // 1e-400 is too small for a double. It counts as 0, while the overflowing 1e400 is rejected.
  const Session session = run("1e-400 1e3 0\n");
  EXPECT_EQ(session.out, answered("0") + closing);
  EXPECT_EQ(session.status, console::exit_all_read);
}

TEST_F(QueryLoopTest, CutsShortAnOverlongToken) {
  const std::string overlong(100000, '9');
  const Session session = run(overlong + " 1 2\n20 700 4\n");
  EXPECT_EQ(session.out, "Input speed: \n" + answered("1") + closing);
  // The message shows 40 of the 100000 digits and gives the length as the reason. The next line is
  // answered as usual.
  EXPECT_EQ(session.err, "speed: \"" + std::string(40, '9') + "\"... is too long to be a number\n");
}

TEST_F(QueryLoopTest, StopsWhenTheOutputFails) {
  std::istringstream in("20 700 4\n20 700 4\n20 700 4\n");
  std::ostringstream out;
  std::ostringstream err;
  // The stream is already broken when the loop starts, so the failure is there for the first
  // answer.
  out.setstate(std::ios::badbit);
  EXPECT_EQ(console::run_queries(*tables, in, out, err), console::exit_input_fault);
  // Only the first query was read; its line end is still waiting.
  EXPECT_EQ(in.rdbuf()->in_avail(), 19);
}

TEST_F(QueryLoopTest, AnswerQueryWritesOnlyTheResultLine) {
  std::ostringstream out;
  console::answer_query(*tables, 26, 520, 5, out);
  EXPECT_EQ(out.str(), "Total_Mui = 0.75\n");
  // Empties the stream, so the next check sees only what the call with brake -5 writes, which is
  // nothing.
  out.str("");
  console::answer_query(*tables, 26, 520, -5, out);
  EXPECT_EQ(out.str(), "");
}

} // namespace
