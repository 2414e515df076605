#include "console/modes/query_loop.hpp"

#include <gtest/gtest.h>

#include "full_device.hpp"

#include "explained_queries.hpp"
#include "failing_source.hpp"
#include "held_output.hpp"
#include "known_queries.hpp"
#include "printable.hpp"
#include "silently_failing.hpp"
#include "tables_fixture.hpp"
#include "watching_input.hpp"

#include <ext/stdio_sync_filebuf.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <sstream>
#include <streambuf>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace {

constexpr const char *prompts = "Input speed: Input distance: Input brake: ";

std::string answered(const std::string &degree) {
  return std::string(prompts) + "Total_Mui = " + degree + "\n\n";
}
std::string unmatched() { return std::string(prompts) + "\n"; }
constexpr const char *closing = "Input speed: \n";
#define PROMPTS_0_5 "Input speed: Input distance: Input brake: Total_Mui = 0.5\n\n"

struct Session {
  std::string out;
  std::string err;
  int status;
};

// What a session answers each query with, and how much it says.
struct SessionKind {
  console::Detail detail;
  bool exact; // evaluated at the values themselves, without the tables
};

const auto every_kind = testing::Values(
    SessionKind{console::Detail::degree, false}, SessionKind{console::Detail::explained, false},
    SessionKind{console::Detail::degree, true}, SessionKind{console::Detail::explained, true});

std::ostream &operator<<(std::ostream &out, const SessionKind &kind) {
  return out << (kind.exact ? "exact " : "")
             << (kind.detail == console::Detail::explained ? "explained" : "degree");
}

std::string kind_name(const testing::TestParamInfo<SessionKind> &info) {
  return std::string(info.param.exact ? "exact_" : "") +
         (info.param.detail == console::Detail::explained ? "explained" : "degree");
}

// The tables are built once; every session runs against them.
class QueryLoopTest : public test_support::TablesTest {
protected:
  static int run_session(const SessionKind &kind, const console::ConsoleStreams &streams) {
    return kind.exact ? console::run_exact_queries(streams, kind.detail)
                      : console::run_queries(*tables, streams, kind.detail);
  }
  static Session run(const std::string &input, SessionKind kind) {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int status = run_session(kind, {in, out, err});
    return {out.str(), err.str(), status};
  }
  static Session run(const std::string &input, console::Detail detail = console::Detail::degree) {
    return run(input, SessionKind{detail, false});
  }
};

class QueryTableTest : public QueryLoopTest,
                       public testing::WithParamInterface<test_support::KnownQuery> {};

TEST_P(QueryTableTest, PrintsTheDegreeOfThePointTheValuesTruncateTo) {
  const test_support::KnownQuery &q = GetParam();
  const Session session = run(q.typed + "\n");
  const std::string cycle = q.printed ? answered(*q.printed) : unmatched();
  EXPECT_EQ(session.out, cycle + closing);
  EXPECT_EQ(session.err, "");
  EXPECT_EQ(session.status, console::exit_all_read);
}

INSTANTIATE_TEST_SUITE_P(Queries, QueryTableTest, testing::ValuesIn(test_support::known_queries()));

TEST_F(QueryLoopTest, TakesValuesSplitOverLines) {
  const Session session = run("24\n600\n4\n");
  EXPECT_EQ(session.out, answered("0.5") + closing);
  EXPECT_EQ(session.status, console::exit_all_read);
}

TEST_F(QueryLoopTest, AnswersCycleAfterCycle) {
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
  EXPECT_EQ(session.err, "fuzzy_brake: input ended before the query was complete\n");
  EXPECT_EQ(session.status, console::exit_fault);
}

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
  EXPECT_EQ(session.status, console::exit_fault);
}

INSTANTIATE_TEST_SUITE_P(
    BadTokens, RejectedValueTest,
    testing::Values(RejectCase{"abc\n", "Input speed: \n",
                               "fuzzy_brake: speed: \"abc\" is not a number\n"},
                    RejectCase{"24 abc 4\n", "Input speed: Input distance: \n",
                               "fuzzy_brake: distance: \"abc\" is not a number\n"},
                    RejectCase{"24 600 4x\n", "Input speed: Input distance: Input brake: \n",
                               "fuzzy_brake: brake: \"4x\" is not a number\n"},
                    RejectCase{"1,5 600 4\n", "Input speed: \n",
                               "fuzzy_brake: speed: \"1,5\" is not a number; commas separate "
                               "values only with --csv\n"},
                    RejectCase{"24,600\n", "Input speed: \n",
                               "fuzzy_brake: speed: \"24,600\" is not a number; commas separate "
                               "values only with --csv\n"},
                    RejectCase{"24 600,4 4\n", "Input speed: Input distance: \n",
                               "fuzzy_brake: distance: \"600,4\" is not a number; commas "
                               "separate values only with --csv\n"},
                    RejectCase{"nan 600 4\n", "Input speed: \n",
                               "fuzzy_brake: speed: \"nan\" is not a number\n"},
                    RejectCase{"24 inf 4\n", "Input speed: Input distance: \n",
                               "fuzzy_brake: distance: \"inf\" is not a number\n"},
                    RejectCase{"1e400 600 4\n", "Input speed: \n",
                               "fuzzy_brake: speed: \"1e400\" is out of range for a double\n"},
                    RejectCase{"24 -1E309 4\n", "Input speed: Input distance: \n",
                               "fuzzy_brake: distance: \"-1E309\" is out of range for a double\n"},
                    RejectCase{"\x1b]0;pwned\x07 1 2\n", "Input speed: \n",
                               "fuzzy_brake: speed: \"\\x1b]0;pwned\\x07\" is not a number\n"},
                    // The rest of the rejected line is dropped, even numbers on it.
                    RejectCase{"abc 20 700 4\n", "Input speed: \n",
                               "fuzzy_brake: speed: \"abc\" is not a number\n"},
                    RejectCase{"abc 20 700 4\r", "Input speed: \n",
                               "fuzzy_brake: speed: \"abc\" is not a number\n"}));

TEST_F(QueryLoopTest, CarriesOnWithTheNextLineAfterARejectedValue) {
  const Session session = run("24 abc 4 20 700 4\n20 699 3\n");
  EXPECT_EQ(session.out, "Input speed: Input distance: \n" + answered("0.4975") + closing);
  EXPECT_EQ(session.err, "fuzzy_brake: distance: \"abc\" is not a number\n");
  EXPECT_EQ(session.status, console::exit_fault);
}

TEST_F(QueryLoopTest, ReadsATinyNumberAsZero) {
  const Session session = run("1e-400 1e3 0\n");
  EXPECT_EQ(session.out, answered("0") + closing);
  EXPECT_EQ(session.status, console::exit_all_read);
}

TEST_F(QueryLoopTest, CutsShortAnOverlongToken) {
  const std::string overlong(100000, '9');
  const Session session = run(overlong + " 1 2\n20 700 4\n");
  EXPECT_EQ(session.out, "Input speed: \n" + answered("1") + closing);
  EXPECT_EQ(session.err,
            "fuzzy_brake: speed: \"" + std::string(40, '9') + "\"... is too long to be a number\n");
}

using test_support::CFileBuffer;
using test_support::FailingSource;
using test_support::FullDevice;
using test_support::open_failing_source;
using test_support::SilentlyFailing;
using test_support::StaleErrnoBuffer;
using test_support::WatchingInput;

TEST_F(QueryLoopTest, StopsReadingWhenTheFirstPromptCannotBeWritten) {
  std::istringstream in("20 700 4\n20 700 4\n");
  FullDevice full(0);
  std::ostream out(&full);
  std::ostringstream err;
  EXPECT_EQ(console::run_queries(*tables, {in, out, err}), console::exit_fault);
  EXPECT_EQ(err.str(), "fuzzy_brake: cannot write standard output: No space left on device\n");
  EXPECT_EQ(in.rdbuf()->in_avail(), 18);
}

// Wherever the output runs out, the session fails and says so once: every
// prompt, result, explanation and line end is checked, the last line end included.
class FailedWriteTest : public QueryLoopTest, public testing::WithParamInterface<SessionKind> {};

TEST_P(FailedWriteTest, IsReportedWhereverItHappens) {
  const std::string input = "24 600 4\nabc\n41 0 0\n";
  const Session whole = run(input, GetParam());
  ASSERT_EQ(whole.status, console::exit_fault); // the rejected "abc"
  for (std::size_t room = 0; room < whole.out.size(); ++room) {
    std::istringstream in(input);
    FullDevice device(room);
    std::ostream out(&device);
    std::ostringstream err;
    EXPECT_EQ(run_session(GetParam(), {in, out, err}), console::exit_fault) << room;
    EXPECT_EQ(device.written, whole.out.substr(0, room));
    const std::string message =
        "fuzzy_brake: cannot write standard output: No space left on device\n";
    ASSERT_GE(err.str().size(), message.size()) << room;
    EXPECT_EQ(err.str().substr(err.str().size() - message.size()), message) << room;
    EXPECT_EQ(err.str().find(message), err.str().size() - message.size()) << room;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FailedWriteTest, every_kind, kind_name);

TEST_F(QueryLoopTest, AnInMemoryStreamThatFailsCountsAsAnIOError) {
  std::istringstream in("20 700 4\n");
  std::ostringstream out;
  std::ostringstream err;
  out.setstate(std::ios::badbit);
  EXPECT_EQ(console::run_queries(*tables, {in, out, err}), console::exit_fault);
  EXPECT_EQ(err.str(), "fuzzy_brake: cannot write standard output: Input/output error\n");
}

// The line end goes out before the message, so that at a terminal the message
// stands on a line of its own, not after the prompt.
TEST_F(QueryLoopTest, EndsThePromptLineBeforeSayingTheQueryWasCutOff) {
  std::istringstream in("24 600");
  std::ostringstream both;
  EXPECT_EQ(console::run_queries(*tables, {in, both, both}), console::exit_fault);
  EXPECT_EQ(both.str(), "Input speed: Input distance: Input brake: \n"
                        "fuzzy_brake: input ended before the query was complete\n");
}

struct ReadErrorCase {
  const char *input; // what is read before the error
  int error;
  const char *out;
  const char *err;
};

std::ostream &operator<<(std::ostream &out, const ReadErrorCase &c) {
  return out << test_support::printable(c.input) << "_errno_" << c.error;
}

class ReadErrorTest : public QueryLoopTest, public testing::WithParamInterface<ReadErrorCase> {};

TEST_P(ReadErrorTest, IsReportedAndFailsNeverTakenForTheEndOfInput) {
  const ReadErrorCase &c = GetParam();
  FailingSource source{c.input, c.error};
  std::FILE *file = open_failing_source(source);
  ASSERT_NE(file, nullptr);
  CFileBuffer buffer(file);
  std::istream in(&buffer);
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(console::run_queries(*tables, {in, out, err, file}), console::exit_fault);
  EXPECT_EQ(out.str(), c.out);
  EXPECT_EQ(err.str(), c.err);
  std::fclose(file);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ReadErrorTest,
    testing::Values(
        ReadErrorCase{"", EBADF, "Input speed: \n",
                      "fuzzy_brake: cannot read standard input: Bad file descriptor\n"},
        ReadErrorCase{"", EAGAIN, "Input speed: \n",
                      "fuzzy_brake: cannot read standard input: Resource temporarily "
                      "unavailable\n"},
        ReadErrorCase{"24 600 4\n", EIO,
                      "Input speed: Input distance: Input brake: Total_Mui = 0.5\n\n"
                      "Input speed: \n",
                      "fuzzy_brake: cannot read standard input: Input/output error\n"},
        // Cut off inside the query, and even inside a token: the value read so
        // far is not taken as the whole of it.
        ReadErrorCase{"24 ", EIO, "Input speed: Input distance: \n",
                      "fuzzy_brake: cannot read standard input: Input/output error\n"},
        ReadErrorCase{"24 600 4", EISDIR, "Input speed: Input distance: Input brake: \n",
                      "fuzzy_brake: cannot read standard input: Is a directory\n"},
        // The error while the rest of a rejected line is dropped.
        ReadErrorCase{"abc 1", EIO, "Input speed: \n",
                      "fuzzy_brake: speed: \"abc\" is not a number\n"
                      "fuzzy_brake: cannot read standard input: Input/output error\n"}));

TEST_F(QueryLoopTest, AQueryCutOffByEndOfFileIsNoReadError) {
  std::FILE *ended = std::tmpfile();
  ASSERT_NE(ended, nullptr);
  std::fputs("24 600 4\n41", ended);
  std::rewind(ended);
  CFileBuffer buffer(ended);
  std::istream in(&buffer);
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(console::run_queries(*tables, {in, out, err, ended}), console::exit_fault);
  EXPECT_EQ(err.str(), "fuzzy_brake: input ended before the query was complete\n");
  std::fclose(ended);
}

TEST_F(QueryLoopTest, ReadsATokenOf1024BytesAndRejectsOneOf1025) {
  const std::string number = "24." + std::string(1021, '0');
  ASSERT_EQ(number.size(), 1024U);
  EXPECT_EQ(run(number + " 600 4\n").out, answered("0.5") + closing);
  const Session overlong = run(number + "0 600 4\n");
  EXPECT_EQ(overlong.out, std::string("Input speed: \n") + closing);
  EXPECT_EQ(overlong.err, "fuzzy_brake: speed: \"24." + std::string(37, '0') +
                              "\"... is too long to be a number\n");
}

// The result is flushed with its line end, so that it is on the screen even
// while the program waits to write what follows.
TEST_F(QueryLoopTest, AnswerQueryFlushesTheResultLine) {
  test_support::HeldOutput screen;
  std::ostream out(&screen);
  console::answer_query(*tables, 26, 520, 5, out);
  EXPECT_EQ(screen.shown, "Total_Mui = 0.75\n");
}

TEST_F(QueryLoopTest, AnswerQueryWritesOnlyTheResultLine) {
  std::ostringstream out;
  console::answer_query(*tables, 26, 520, 5, out);
  EXPECT_EQ(out.str(), "Total_Mui = 0.75\n");
  out.str("");
  console::answer_query(*tables, 26, 520, -5, out);
  EXPECT_EQ(out.str(), "");
}

struct LineEndCase {
  const char *input;
  const char *out_before_closing;
};

std::ostream &operator<<(std::ostream &out, const LineEndCase &c) {
  return out << test_support::printable(c.input);
}

class RejectedLineEndTest : public QueryLoopTest,
                            public testing::WithParamInterface<LineEndCase> {};

// After a rejected value, CR, LF and CR LF each end the dropped line, and a
// CR LF ends only one.
TEST_P(RejectedLineEndTest, EndsTheDroppedLineAtCrLfOrCrLf) {
  const Session session = run(GetParam().input);
  EXPECT_EQ(session.out, std::string(GetParam().out_before_closing) + closing);
  EXPECT_EQ(session.err, "fuzzy_brake: speed: \"abc\" is not a number\n");
  EXPECT_EQ(session.status, console::exit_fault);
}

INSTANTIATE_TEST_SUITE_P(
    LineEnds, RejectedLineEndTest,
    testing::Values(LineEndCase{"abc\r24\r600\r4\r", "Input speed: \n" PROMPTS_0_5},
                    LineEndCase{"abc 1\r\n24 600 4\r\n", "Input speed: \n" PROMPTS_0_5},
                    LineEndCase{"abc 1\n24 600 4\n", "Input speed: \n" PROMPTS_0_5},
                    LineEndCase{"abc 1\r\n\r\n24 600 4\r\n", "Input speed: \n" PROMPTS_0_5},
                    LineEndCase{"abc 1 24 600 4\r\n", "Input speed: \n"}));

// 1024 bytes are still a token the grammar judges; only more is too long.
TEST_F(QueryLoopTest, NamesANonNumberOf1024BytesForWhatItIs) {
  const std::string token = "x" + std::string(1023, '9');
  const Session at_limit = run(token + " 600 4\n");
  EXPECT_EQ(at_limit.err,
            "fuzzy_brake: speed: \"x" + std::string(39, '9') + "\"... is not a number\n");
  const Session overlong = run(token + "9 600 4\n");
  EXPECT_EQ(overlong.err, "fuzzy_brake: speed: \"x" + std::string(39, '9') +
                              "\"... is too long to be a number\n");
}

// An input that never ends and never has a blank: it is named once it is too
// long, and what follows it on its line is read and dropped.
TEST_F(QueryLoopTest, NamesAnOverlongTokenAndDropsTheRestOfItsLine) {
  const Session session = run(std::string(200000, '0') + " 1 2\n20 700 4\n");
  EXPECT_EQ(session.out, "Input speed: \n" + answered("1") + closing);
  EXPECT_EQ(session.err,
            "fuzzy_brake: speed: \"" + std::string(40, '0') + "\"... is too long to be a number\n");
}

TEST_F(QueryLoopTest, AnInputStreamWithoutABufferIsAFailure) {
  std::istream in(nullptr);
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(console::run_queries(*tables, {in, out, err}), console::exit_fault);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "fuzzy_brake: cannot read standard input: Bad file descriptor\n");
}

TEST_F(QueryLoopTest, AReadErrorWithoutErrnoIsNotGivenAStaleReason) {
  for (const char *before : {"", "24 600 4\n", "24 ", "abc 1"}) {
    FailingSource source{before, 0};
    std::FILE *file = open_failing_source(source);
    ASSERT_NE(file, nullptr);
    CFileBuffer buffer(file);
    std::istream in(&buffer);
    StaleErrnoBuffer out_buffer;
    StaleErrnoBuffer err_buffer;
    std::ostream out(&out_buffer);
    std::ostream err(&err_buffer);
    errno = ENOTTY;
    EXPECT_EQ(console::run_queries(*tables, {in, out, err, file}), console::exit_fault);
    const std::string message = "fuzzy_brake: cannot read standard input: Input/output error\n";
    const std::string said = err_buffer.str();
    ASSERT_GE(said.size(), message.size()) << before;
    EXPECT_EQ(said.substr(said.size() - message.size()), message) << before;
    std::fclose(file);
  }
}

TEST_F(QueryLoopTest, AWriteErrorWithoutErrnoIsNotGivenAStaleReason) {
  const std::string input = "24 600 4\n41 0 0\n";
  const std::size_t whole = run(input).out.size();
  for (std::size_t room = 0; room < whole; ++room) {
    // The first `room` bytes go through and leave errno stale; then the stream fails.
    SilentlyFailing device(room);
    std::istringstream in(input);
    std::ostream out(&device);
    std::ostringstream err;
    errno = ENOTTY;
    EXPECT_EQ(console::run_queries(*tables, {in, out, err}), console::exit_fault);
    EXPECT_EQ(err.str(), "fuzzy_brake: cannot write standard output: Input/output error\n") << room;
  }
}

// A prompt still held in a buffer would leave a user looking at an empty line.
TEST_F(QueryLoopTest, EachPromptIsOnTheScreenBeforeTheValueIsRead) {
  test_support::HeldOutput screen;
  WatchingInput input("24\n600\n4\n", screen);
  std::istream in(&input);
  std::ostream out(&screen);
  std::ostringstream err;
  EXPECT_EQ(console::run_queries(*tables, {in, out, err}), console::exit_all_read);
  // Each value is read up to the line end that follows it.
  const std::string speed = "Input speed: ";
  const std::string distance = speed + "Input distance: ";
  const std::string brake = distance + "Input brake: ";
  const std::vector<std::string> expected{
      speed,
      speed,
      speed, // 2, 4, line end
      distance,
      distance,
      distance, // 6, 0, 0
      distance, // line end
      brake,
      brake,                            // 4, line end
      answered("0.5") + "Input speed: " // the end of the input
  };
  EXPECT_EQ(input.shown_at_read, expected);
  EXPECT_EQ(screen.shown, answered("0.5") + closing);
}

class ExplainedQueryTest : public QueryLoopTest,
                           public testing::WithParamInterface<test_support::ExplainedQuery> {};

// The result, then the point and both rules, or the value that is off the
// grid; then the closing line end, as in every session.
TEST_P(ExplainedQueryTest, ShowsHowTheDegreeCameAbout) {
  const test_support::ExplainedQuery &q = GetParam();
  const Session session = run(q.typed + "\n", console::Detail::explained);
  EXPECT_EQ(session.out, prompts + q.written + "\n" + closing);
  EXPECT_EQ(session.err, "");
  EXPECT_EQ(session.status, console::exit_all_read);
}

INSTANTIATE_TEST_SUITE_P(Queries, ExplainedQueryTest,
                         testing::ValuesIn(test_support::explained_queries()));

// Without --explain every byte is as it always was: the explained queries'
// first lines are the plain session's results.
TEST_P(ExplainedQueryTest, AddsNothingToAPlainSession) {
  const test_support::ExplainedQuery &q = GetParam();
  const std::string result = q.written.substr(0, q.written.find('\n') + 1);
  const std::string plain = result.starts_with("Total_Mui") ? result : "";
  EXPECT_EQ(run(q.typed + "\n").out, prompts + plain + "\n" + closing);
}

class ExactQueryTest : public QueryLoopTest,
                       public testing::WithParamInterface<test_support::ExplainedQuery> {};

// The result of the rules at the values as typed, then the values, both rules
// and their maximum; or the value outside its range.
TEST_P(ExactQueryTest, ShowsHowTheRulesTreatTheValuesThemselves) {
  const test_support::ExplainedQuery &q = GetParam();
  const Session session = run(q.typed + "\n", SessionKind{console::Detail::explained, true});
  EXPECT_EQ(session.out, prompts + q.written + "\n" + closing);
  EXPECT_EQ(session.err, "");
  EXPECT_EQ(session.status, console::exit_all_read);
}

TEST_P(ExactQueryTest, WritesOnlyTheResultUnexplained) {
  const test_support::ExplainedQuery &q = GetParam();
  const std::string result = q.written.substr(0, q.written.find('\n') + 1);
  const std::string plain = result.starts_with("Total_Mui") ? result : "";
  EXPECT_EQ(run(q.typed + "\n", SessionKind{console::Detail::degree, true}).out,
            prompts + plain + "\n" + closing);
}

INSTANTIATE_TEST_SUITE_P(
    Queries, ExactQueryTest,
    testing::ValuesIn(test_support::explained_queries(FUZZY_BRAKE_EXACT_QUERIES)));

// Between the grid points the exact answer is the rules' own, not the degree
// of the point the values truncate to; on them the two agree.
TEST_F(QueryLoopTest, AnExactSessionAnswersBetweenTheGridPoints) {
  const std::string input = "22 650 4.5\n24.9 600.7 4.5\n20 699 3\n-0.5 700 4\n";
  EXPECT_EQ(run(input).out,
            answered("0.75") + answered("0.5") + answered("0.4975") + answered("0") + closing);
  EXPECT_EQ(run(input, SessionKind{console::Detail::degree, true}).out,
            answered("0.5625") + answered("0.372375") + answered("0.4975") + unmatched() + closing);
}

TEST_F(QueryLoopTest, AnExactResultIsFlushedWithItsExplanation) {
  test_support::HeldOutput screen;
  std::ostream out(&screen);
  console::answer_exact_query(24.5, 600, 4, out);
  EXPECT_EQ(screen.shown, "Total_Mui = 0.4375\n");
  console::answer_exact_query(41, 600, 4, out, console::Detail::explained);
  EXPECT_EQ(screen.shown, "Total_Mui = 0.4375\nno result: speed 41 is outside 0 to 40\n");
}

TEST_F(QueryLoopTest, AnExplainedSessionNamesARejectedValueWithoutExplainingIt) {
  const Session session = run("abc 600 4\n24 1e400 4\n26 520 5\n", console::Detail::explained);
  EXPECT_EQ(session.out, "Input speed: \nInput speed: Input distance: \n" + std::string(prompts) +
                             "Total_Mui = 0.75\n"
                             "  at the grid point speed 26, distance 520, brake 5\n"
                             "  rule 1: min(speed_20 0.25, distance_700 0.1) * brake_4 0.5 = 0.05\n"
                             "  rule 2: min(speed_28 0.75, distance_500 0.9) * brake_5 1 = 0.75\n"
                             "  total: max(rule 1 0.05, rule 2 0.75) = 0.75\n"
                             "\n" +
                             closing);
  EXPECT_EQ(session.err, "fuzzy_brake: speed: \"abc\" is not a number\n"
                         "fuzzy_brake: distance: \"1e400\" is out of range for a double\n");
  EXPECT_EQ(session.status, console::exit_fault);
}

TEST_F(QueryLoopTest, AnExplainedSessionCutOffInAQueryExplainsNothing) {
  const Session session = run("41 700 4\n24 600", console::Detail::explained);
  EXPECT_EQ(session.out, std::string(prompts) + "no grid point: speed 41 is outside 0 to 40\n\n" +
                             prompts + "\n");
  EXPECT_EQ(session.err, "fuzzy_brake: input ended before the query was complete\n");
  EXPECT_EQ(session.status, console::exit_fault);
}

// The explanation shows the records the answer came from, not a second
// computation: a record changed in the table shows as changed, the total as
// the aggregation brings it up to date.
TEST_F(QueryLoopTest, TheExplanationReadsTheRecordsOfTheMatchedPoint) {
  fuzzy::GridPoint &rule1 = tables->rule1_points[fuzzy::grid_index(24, 600, 4)];
  fuzzy::GridPoint &rule2 = tables->rule2_points[fuzzy::grid_index(24, 600, 4)];
  const fuzzy::GridPoint kept1 = rule1;
  const fuzzy::GridPoint kept2 = rule2;
  rule1.mui_speed = 0.125;
  rule1.mui_rule = 0.375;
  rule2.mui_distance = 0.0625;
  rule2.mui_brake = 0.75;
  rule2.mui_rule = 0.046875;
  std::ostringstream out;
  console::answer_query(*tables, 24, 600, 4, out, console::Detail::explained);
  rule1 = kept1;
  rule2 = kept2;
  EXPECT_EQ(out.str(), "Total_Mui = 0.375\n"
                       "  at the grid point speed 24, distance 600, brake 4\n"
                       "  rule 1: min(speed_20 0.125, distance_700 0.5) * brake_4 1 = 0.375\n"
                       "  rule 2: min(speed_28 0.5, distance_500 0.0625) * brake_5 0.75 = "
                       "0.046875\n"
                       "  total: max(rule 1 0.375, rule 2 0.046875) = 0.375\n");
}

// What an explanation says is on the screen at once, with the result, even
// while the program waits for the next value.
TEST_F(QueryLoopTest, AnExplanationIsFlushedWithItsResult) {
  for (const auto &[speed, shown] :
       {std::pair{24.0,
                  std::string("Total_Mui = 0.5\n"
                              "  at the grid point speed 24, distance 600, brake 4\n"
                              "  rule 1: min(speed_20 0.5, distance_700 0.5) * brake_4 1 = 0.5\n"
                              "  rule 2: min(speed_28 0.5, distance_500 0.5) * brake_5 0.5 = "
                              "0.25\n"
                              "  total: max(rule 1 0.5, rule 2 0.25) = 0.5\n")},
        std::pair{41.0, std::string("no grid point: speed 41 is outside 0 to 40\n")}}) {
    test_support::HeldOutput screen;
    std::ostream out(&screen);
    console::answer_query(*tables, speed, 600, 4, out, console::Detail::explained);
    EXPECT_EQ(screen.shown, shown);
  }
}

// Hands out the input one byte at a time and leaves errno set after every
// read that succeeds, as a C library's check for a terminal can.
struct ErrnoLeavingInput : std::streambuf {
  explicit ErrnoLeavingInput(std::string bytes) : text(std::move(bytes)) {}
  int_type underflow() override {
    if (at == text.size()) {
      return traits_type::eof();
    }
    setg(text.data() + at, text.data() + at, text.data() + at + 1);
    ++at;
    errno = ENOTTY;
    return traits_type::to_int_type(text[at - 1]);
  }
  std::string text;
  std::size_t at = 0;
};

class StaleErrnoFromReadTest : public QueryLoopTest,
                               public testing::WithParamInterface<SessionKind> {};

// A write that fails without a reason of its own, right after a read that
// succeeded but left errno set, must not be given the read's errno.
TEST_P(StaleErrnoFromReadTest, IsNotGivenAsTheReasonAWriteFailed) {
  const std::string input = "24 600 4\n41 0 0\n";
  const std::size_t whole = run(input, GetParam()).out.size();
  for (std::size_t room = 0; room < whole; ++room) {
    ErrnoLeavingInput source(input);
    std::istream in(&source);
    SilentlyFailing device(room);
    std::ostream out(&device);
    std::ostringstream err;
    EXPECT_EQ(run_session(GetParam(), {in, out, err}), console::exit_fault);
    EXPECT_EQ(err.str(), "fuzzy_brake: cannot write standard output: Input/output error\n") << room;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, StaleErrnoFromReadTest, every_kind, kind_name);

// A C stream whose writes fail with EIO once `room` bytes are through, as a
// terminal's do when it hangs up.
struct FailingSink {
  std::size_t room;
  std::string written;
};

std::FILE *open_failing_sink(FailingSink &sink) {
  cookie_io_functions_t functions{};
  functions.write = [](void *cookie, const char *buffer, std::size_t size) -> ssize_t {
    auto &to = *static_cast<FailingSink *>(cookie);
    const std::size_t taken = std::min(size, to.room - to.written.size());
    if (taken == 0) {
      errno = EIO;
      return -1;
    }
    to.written.append(buffer, taken);
    return static_cast<ssize_t>(taken);
  };
  return fopencookie(&sink, "w", functions);
}

class TerminalOutputTest : public QueryLoopTest, public testing::WithParamInterface<SessionKind> {};

// Line-buffered, as standard output is at a terminal, and written through the
// same kind of stream buffer as std::cout: a line end that fails there can
// leave the C++ stream as good as before, and only the C stream's error flag
// tells. Wherever the output fails, it is reported and the session fails.
TEST_P(TerminalOutputTest, AWriteThatFailsAtALineEndIsReported) {
  const std::string input = "24 600 4\n41 0 0\n";
  const std::string whole = run(input, GetParam()).out;
  for (std::size_t room = 0; room < whole.size(); ++room) {
    FailingSink sink{room, ""};
    std::FILE *file = open_failing_sink(sink);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::setvbuf(file, nullptr, _IOLBF, BUFSIZ), 0);
    __gnu_cxx::stdio_sync_filebuf<char> buffer(file);
    std::ostream out(&buffer);
    std::istringstream in(input);
    std::ostringstream err;
    EXPECT_EQ(run_session(GetParam(), {in, out, err, nullptr, file}), console::exit_fault) << room;
    EXPECT_EQ(err.str(), "fuzzy_brake: cannot write standard output: Input/output error\n") << room;
    EXPECT_EQ(sink.written, whole.substr(0, room));
    std::fclose(file);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, TerminalOutputTest, every_kind, kind_name);

} // namespace
