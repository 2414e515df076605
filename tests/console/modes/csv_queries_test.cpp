#include "console/modes/csv_queries.hpp"

#include <gtest/gtest.h>

#include "failing_source.hpp"
#include "full_device.hpp"
#include "held_output.hpp"
#include "known_queries.hpp"
#include "silently_failing.hpp"
#include "tables_fixture.hpp"
#include "watching_input.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "console/exit_status.hpp"
#include "console/modes/query_loop.hpp"
#include "fuzzy/crisp_level.hpp"
#include "fuzzy/grid.hpp"
#include "fuzzy/rule_evaluation.hpp"

namespace {

const std::string header(console::csv_output_header);
const std::array<std::string, 3> header_names{"speed", "distance", "brake"};

struct Answers {
  std::string out;
  std::string err;
  int status;
};

std::string file_text(const std::string &name) {
  std::ifstream file(std::string(FUZZY_BRAKE_CSV_SESSION) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The tables are built and aggregated once; every run reads them.
class CsvQueriesTest : public test_support::TablesTest {
protected:
  static void SetUpTestSuite() {
    TablesTest::SetUpTestSuite();
    fuzzy::aggregate_total_mui(*tables);
  }
  static Answers run(const std::string &input, bool exact = false) {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int status = console::answer_csv_lines(exact ? nullptr : tables, {in, out, err});
    return {out.str(), err.str(), status};
  }
};

// Every kind of line, with its row and its message; see tests/csv/README.md.
TEST_F(CsvQueriesTest, AnswersTheSharedSessionByteForByte) {
  const std::string queries = file_text("queries.csv");
  ASSERT_FALSE(queries.empty());
  const Answers grid = run(queries);
  EXPECT_EQ(grid.out, file_text("answers.csv"));
  EXPECT_EQ(grid.err, file_text("messages.txt"));
  EXPECT_EQ(grid.status, console::exit_fault);
  const Answers exact = run(queries, true);
  EXPECT_EQ(exact.out, file_text("exact_answers.csv"));
  EXPECT_EQ(exact.err, file_text("messages.txt"));
  EXPECT_EQ(exact.status, console::exit_fault);
}

std::string every_grid_point() {
  std::string lines;
  for (int s = 0; s < fuzzy::SPEED_STEPS; ++s) {
    for (int d = 0; d < fuzzy::DISTANCE_STEPS; ++d) {
      for (int b = 0; b < fuzzy::BRAKE_STEPS; ++b) {
        lines += std::to_string(s) + ',' + std::to_string(d) + ',' + std::to_string(b) + '\n';
      }
    }
  }
  return lines;
}

std::string streamed(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// Each row is its point's degree, as the result line writes it, whether read
// by index from the tables or evaluated at the values themselves.
TEST_F(CsvQueriesTest, AnswersEveryGridPointWithItsDegree) {
  const std::string input = every_grid_point();
  for (const bool exact : {false, true}) {
    const Answers all = run(input, exact);
    EXPECT_EQ(all.status, console::exit_all_read);
    std::istringstream rows(all.out);
    std::string row;
    ASSERT_TRUE(std::getline(rows, row));
    EXPECT_EQ(row + "\n", header);
    for (std::size_t n = 0; n < fuzzy::GRID_POINTS; ++n) {
      ASSERT_TRUE(std::getline(rows, row)) << n;
      const fuzzy::GridPoint &p = tables->rule1_points[n];
      ASSERT_EQ(row, streamed(p.speed) + ',' + streamed(p.distance) + ',' + streamed(p.brake) +
                         ',' + streamed(tables->total_mui[n]) + ",ok")
          << (exact ? "exact " : "") << n;
    }
    EXPECT_FALSE(std::getline(rows, row));
  }
}

// A line of the three values, each written so that it reads back as itself.
std::string streamed_exactly(const std::array<double, 3> &v) {
  std::array<char, 128> line{};
  const int length =
      std::snprintf(line.data(), line.size(), "%.17g,%.17g,%.17g\n", v[0], v[1], v[2]);
  return {line.data(), static_cast<std::size_t>(length)};
}

// What the session prints after "Total_Mui = " for the same three values, or,
// where it prints no result, no degree and off_grid.
std::string session_answer(fuzzy::RuleTables &tables, double s, double d, double b) {
  std::ostringstream out;
  console::answer_query(tables, s, d, b, out);
  const std::string line = out.str();
  if (line.empty()) {
    return ",off_grid";
  }
  return line.substr(std::string("Total_Mui = ").size(), line.size() - 13) + ",ok";
}

std::string csv_answer(const std::string &row) {
  std::size_t at = 0;
  for (int comma = 0; comma < 3; ++comma) {
    at = row.find(',', at) + 1;
  }
  return row.substr(at);
}

// Off the grid and between its points, truncated toward zero as the session
// truncates: the known queries, then values drawn around every edge.
TEST_F(CsvQueriesTest, GivesWhatTheSessionPrintsForTheSameValues) {
  std::vector<std::array<double, 3>> values;
  for (const test_support::KnownQuery &q : test_support::known_queries()) {
    std::istringstream typed(q.typed);
    std::array<double, 3> v{};
    typed >> v[0] >> v[1] >> v[2];
    values.push_back(v);
  }
  std::mt19937_64 random(21);
  std::uniform_real_distribution<double> speed(-1.5, 41.5);
  std::uniform_real_distribution<double> distance(-1.5, 1001.5);
  std::uniform_real_distribution<double> brake(-1.5, 11.5);
  for (int i = 0; i < 150; ++i) {
    values.push_back({speed(random), distance(random), brake(random)});
  }
  std::string input;
  for (const std::array<double, 3> &v : values) {
    input += streamed_exactly(v);
  }
  const Answers answered = run(input);
  std::istringstream rows(answered.out);
  std::string row;
  std::getline(rows, row);
  for (const std::array<double, 3> &v : values) {
    ASSERT_TRUE(std::getline(rows, row));
    EXPECT_EQ(csv_answer(row), session_answer(*tables, v[0], v[1], v[2])) << row;
  }
}

TEST_F(CsvQueriesTest, WritesTheHeaderEvenForEmptyInput) {
  for (const char *input : {"", "\n\n", " \t\r\n", "speed,distance,brake\r\n"}) {
    const Answers nothing = run(input);
    EXPECT_EQ(nothing.out, header) << input;
    EXPECT_EQ(nothing.err, "");
    EXPECT_EQ(nothing.status, console::exit_all_read);
  }
}

TEST_F(CsvQueriesTest, AnswersALastLineWithoutALineEnd) {
  EXPECT_EQ(run("24,600,4\n26.7 520 5").out, header + "24,600,4,0.5,ok\n26.7,520,5,0.75,ok\n");
  EXPECT_EQ(run("24,600,4\n26,520,").out, header + "24,600,4,0.5,ok\n,,,,rejected\n");
  EXPECT_EQ(run("24,600,4\n26,520,").err, "fuzzy_brake: line 2: brake: \"\" is not a number\n");
}

// Values as read, in full: each reads back as the same double.
TEST_F(CsvQueriesTest, WritesTheValuesAsRead) {
  EXPECT_EQ(run("24.000,6e2,+4\n0.1 700.25 4.125\n-0 1e-400 -0.0\n"
                "24.123456789012345 600.00000000001 4\n")
                .out,
            header + "24,600,4,0.5,ok\n0.1,700.25,4.125,0,ok\n-0,0,-0,0,ok\n"
                     "24.123456789012344,600.00000000001,4,0.5,ok\n");
}

// A first line that names a column, and has no number, is a header, after
// any blank lines; a line of names after a line of queries is one more line of
// queries.
TEST_F(CsvQueriesTest, TakesAHeaderOnlyOnTheFirstLine) {
  EXPECT_EQ(run("speed distance brake\n24,600,4\n").out, header + "24,600,4,0.5,ok\n");
  EXPECT_EQ(run(" speed , distance , brake \n").out, header);
  EXPECT_EQ(run("\n \r\n\tspeed,distance,brake\n24,600,4\n").out, header + "24,600,4,0.5,ok\n");
  const Answers second = run("24,600,4\nspeed,distance,brake\n");
  EXPECT_EQ(second.err, "fuzzy_brake: line 2: speed: \"speed\" is not a number\n");
  const Answers numbered = run("speed,distance,4\n");
  EXPECT_EQ(numbered.err, "fuzzy_brake: line 1: speed: \"speed\" is not a number\n");
  EXPECT_EQ(numbered.out, header + ",,,,rejected\n");
}

struct GarbledFirstLine {
  std::string line;
  std::string message; // for line 1
};

std::ostream &operator<<(std::ostream &out, const GarbledFirstLine &c) {
  return out << test_support::printable(c.line);
}

class GarbledFirstLineTest : public CsvQueriesTest,
                             public testing::WithParamInterface<GarbledFirstLine> {};

// A first line that names no column is a line of queries, rejected on its
// own: the lines after it are answered as ever.
TEST_P(GarbledFirstLineTest, IsRejectedAloneAndTheRestAnswered) {
  const Answers got = run(GetParam().line + "\n24,600,4\n22 650 4.5\n");
  EXPECT_EQ(got.out, header + ",,,,rejected\n24,600,4,0.5,ok\n22,650,4.5,0.75,ok\n");
  EXPECT_EQ(got.err, "fuzzy_brake: line 1: " + GetParam().message + "\n");
  EXPECT_EQ(got.status, console::exit_fault);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, GarbledFirstLineTest,
    testing::Values(
        GarbledFirstLine{"24\xc2\xa0"
                         "600\xc2\xa0"
                         "4",
                         "only 1 field; a query is speed, distance, brake"},
        GarbledFirstLine{"1;2;3", "only 1 field; a query is speed, distance, brake"},
        GarbledFirstLine{",,", "speed: \"\" is not a number"},
        GarbledFirstLine{std::string(1, '\0'), "only 1 field; a query is speed, distance, brake"},
        GarbledFirstLine{"abc", "only 1 field; a query is speed, distance, brake"},
        GarbledFirstLine{"time;note;x;y", "only 1 field; a query is speed, distance, brake"},
        GarbledFirstLine{"a,b,c,d", "more than 3 fields; a query is speed, distance, brake"},
        GarbledFirstLine{std::string(600, ','),
                         "more than 3 fields; a query is speed, distance, brake"}));

// Rows in the standard order, no header: what every variant below must give.
const std::vector<std::array<std::string, 3>> header_rows{{"24", "600", "4"},
                                                          {"22", "650", "4.5"},
                                                          {"41", "700", "4"},
                                                          {"26.7", "520", "5"},
                                                          {"-0.5", "1e3", "10"}};

struct HeaderCase {
  std::string what;
  std::vector<std::string> header; // the names as the file gives them
  std::string line_end;
  bool byte_order_mark = false;
};

std::ostream &operator<<(std::ostream &out, const HeaderCase &c) { return out << c.what; }

// The file as a log would hold it: the header, then each row with its values
// in the header's columns and something of its own in every other.
std::string header_file(const HeaderCase &c) {
  std::string text = c.byte_order_mark ? "\xef\xbb\xbf" : "";
  for (std::size_t i = 0; i < c.header.size(); ++i) {
    text += (i > 0 ? "," : "") + c.header[i];
  }
  text += c.line_end;
  int row_number = 0;
  for (const auto &row : header_rows) {
    ++row_number;
    for (std::size_t i = 0; i < c.header.size(); ++i) {
      std::string lower;
      for (const char ch : c.header[i]) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      }
      lower.erase(0, lower.find_first_not_of(' '));
      lower.erase(lower.find_last_not_of(' ') + 1);
      const auto *const name = std::find(header_names.begin(), header_names.end(), lower);
      const std::string value =
          name == header_names.end()
              ? (row_number % 2 == 0 ? "n/a" : std::to_string(row_number * 1000))
              : row[static_cast<std::size_t>(name - header_names.begin())];
      text += (i > 0 ? "," : "") + value;
    }
    text += c.line_end;
  }
  return text;
}

class HeaderTest : public CsvQueriesTest, public testing::WithParamInterface<HeaderCase> {};

TEST_P(HeaderTest, AnswersAsTheSameRowsInTheStandardOrder) {
  std::string standard;
  for (const auto &row : header_rows) {
    standard += row[0] + "," + row[1] + "," + row[2] + "\n";
  }
  ASSERT_EQ(run(standard).status, console::exit_all_read);
  for (const bool exact : {false, true}) {
    const Answers got = run(header_file(GetParam()), exact);
    EXPECT_EQ(got.out, run(standard, exact).out) << (exact ? "exact" : "grid");
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(got.status, console::exit_all_read);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Headers, HeaderTest,
    testing::Values(
        HeaderCase{"standard", {"speed", "distance", "brake"}, "\n"},
        HeaderCase{"swapped", {"distance", "speed", "brake"}, "\n"},
        HeaderCase{"brake first", {"brake", "speed", "distance"}, "\n"},
        HeaderCase{"reversed", {"brake", "distance", "speed"}, "\r\n"},
        HeaderCase{"distance brake speed", {"distance", "brake", "speed"}, "\r"},
        HeaderCase{"speed brake distance", {"speed", "brake", "distance"}, "\n"},
        HeaderCase{"mixed case", {"Speed", "DISTANCE", "bRaKe"}, "\n"},
        HeaderCase{"blanks around", {" speed ", "  distance", "brake  "}, "\r\n"},
        HeaderCase{"extra columns", {"time", "distance", "note", "speed", "brake", "x"}, "\n"},
        HeaderCase{"extra last", {"speed", "distance", "brake", "comment"}, "\r"},
        HeaderCase{"byte-order mark", {"speed", "distance", "brake"}, "\r\n", true},
        HeaderCase{"mark, swapped, CR", {"Distance", "Speed", "Brake"}, "\r", true},
        HeaderCase{"mark, extra, LF", {"t", "brake", "speed", "distance"}, "\n", true}));

struct RefusedHeader {
  std::string line;
  std::string reason;
};

std::ostream &operator<<(std::ostream &out, const RefusedHeader &c) { return out << c.reason; }

class RefusedHeaderTest : public CsvQueriesTest,
                          public testing::WithParamInterface<RefusedHeader> {};

// Refused before any row is answered, and nothing after it is read.
TEST_P(RefusedHeaderTest, SaysWhatItNeeds) {
  const Answers got = run(GetParam().line + "\n24,600,4\n");
  EXPECT_EQ(got.out, header);
  EXPECT_EQ(got.err, "fuzzy_brake: line 1: " + GetParam().reason + "\n");
  EXPECT_EQ(got.status, console::exit_fault);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, RefusedHeaderTest,
    testing::Values(
        RefusedHeader{"speed,distance",
                      "the header names no brake column; it needs speed, distance and brake"},
        RefusedHeader{"distance,brake,x",
                      "the header names no speed column; it needs speed, distance and brake"},
        RefusedHeader{
            "speed,Speed,distance,brake",
            "the header names speed twice; it needs speed, distance and brake, once each"},
        RefusedHeader{
            "\xef\xbb\xbf"
            "speed,distance,brake,BRAKE",
            "the header names brake twice; it needs speed, distance and brake, once each"},
        RefusedHeader{"speed" + std::string(600, ','), "the header has more than 256 columns"}));

TEST_F(CsvQueriesTest, ARowOfAWiderHeaderHasItsColumnsCount) {
  const Answers got = run("t,speed,distance,brake\n1,24,600,4\n2,24,600\n3,24,600,4,5\n");
  EXPECT_EQ(got.out, header + "24,600,4,0.5,ok\n,,,,rejected\n,,,,rejected\n");
  EXPECT_EQ(got.err, "fuzzy_brake: line 3: only 3 fields; the header names 4 columns\n"
                     "fuzzy_brake: line 4: more than 4 fields; the header names 4 columns\n");
}

// In full, each degree reads back as the library's own double, to the bit.
TEST_F(CsvQueriesTest, WritesEachDegreeInFullWhenAsked) {
  std::mt19937_64 random(27);
  std::uniform_real_distribution<double> speeds(10, 38);
  std::uniform_real_distribution<double> distances(250, 950);
  std::uniform_real_distribution<double> brakes(1, 8);
  std::string input;
  std::vector<double> expected;
  for (int i = 0; i < 2000; ++i) {
    const double s = speeds(random);
    const double d = distances(random);
    const double b = brakes(random);
    std::ostringstream line;
    line.precision(17);
    line << s << ',' << d << ',' << b << '\n';
    input += line.str();
    // Seventeen digits read back as the very values.
    expected.push_back(fuzzy::evaluate_rule_base(s, d, b).total_mui);
  }
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(console::answer_csv_lines(nullptr, {in, out, err}, true), console::exit_all_read);
  std::istringstream rows(out.str());
  std::string row;
  std::getline(rows, row);
  for (const double degree : expected) {
    ASSERT_TRUE(std::getline(rows, row));
    const std::string field = row.substr(0, row.rfind(','));
    const std::string text = field.substr(field.rfind(',') + 1);
    ASSERT_EQ(std::strtod(text.c_str(), nullptr), degree) << row;
  }
  const Answers six = run("24.9,600.7,4.5\n", true);
  EXPECT_EQ(six.out, header + "24.9,600.7,4.5,0.372375,ok\n");
  std::istringstream again("24.9,600.7,4.5\n27,699,4\n");
  std::ostringstream full;
  EXPECT_EQ(console::answer_csv_lines(nullptr, {again, full, err}, true), console::exit_all_read);
  EXPECT_EQ(full.str(), header + "24.9,600.7,4.5,0.3723749999999998,ok\n27,699,4,0.125,ok\n");
  std::istringstream crisp_in("22,650\n");
  std::ostringstream crisp_out;
  EXPECT_EQ(
      console::run_csv_queries({crisp_in, crisp_out, err}, {.crisp = true, .full_precision = true}),
      console::exit_all_read);
  EXPECT_EQ(crisp_out.str(), "speed,distance,brake,status\n22,650,4.127450980392157,ok\n");
}

// A lone CR ends a line as LF and CR LF do; a CR LF is one line end, even cut
// between two reads, so that the line numbers count lines.
TEST_F(CsvQueriesTest, EveryLineEndEndsALineOnce) {
  const Answers got = run("24,600,4\r26,520,5\r\n\rabc,1,1\n\n20,700,4\r");
  EXPECT_EQ(got.out, header + "24,600,4,0.5,ok\n26,520,5,0.75,ok\n,,,,rejected\n20,700,4,1,ok\n");
  EXPECT_EQ(got.err, "fuzzy_brake: line 4: speed: \"abc\" is not a number\n");
}

// A byte-order mark only at the very start, and only whole, is passed over.
TEST_F(CsvQueriesTest, PassesOverAByteOrderMarkAtTheStartOnly) {
  EXPECT_EQ(run("\xef\xbb\xbf"
                "24,600,4\n")
                .out,
            header + "24,600,4,0.5,ok\n");
  const Answers partial = run("\xef\xbb"
                              "24,600,4\n");
  EXPECT_EQ(partial.err, "fuzzy_brake: line 1: speed: \"\\xef\\xbb24\" is not a number\n");
  const Answers later = run("24,600,4\n\xef\xbb\xbf"
                            "24,600,4\n");
  EXPECT_EQ(later.err, "fuzzy_brake: line 2: speed: \"\\xef\\xbb\\xbf24\" is not a number\n");
  const Answers alone = run("\xef\xbb");
  EXPECT_EQ(alone.err, "fuzzy_brake: line 1: only 1 field; a query is speed, distance, brake\n");
  EXPECT_EQ(run("\xef\xbb\xbf").out, header);
}

// On a terminal that shows both, each message stands right after its own row.
TEST_F(CsvQueriesTest, NamesEachRejectedLineAfterItsRow) {
  std::istringstream in("24,600,4\nabc,1,2\n26,520,5\n1\n20,700,4\n");
  std::ostringstream both;
  EXPECT_EQ(console::answer_csv_lines(tables, {in, both, both}), console::exit_fault);
  EXPECT_EQ(both.str(), header +
                            "24,600,4,0.5,ok\n,,,,rejected\n"
                            "fuzzy_brake: line 2: speed: \"abc\" is not a number\n"
                            "26,520,5,0.75,ok\n,,,,rejected\n"
                            "fuzzy_brake: line 4: only 1 field; a query is speed, distance, brake\n"
                            "20,700,4,1,ok\n");
}

using test_support::WatchingInput;

// Each row is on the screen before the next byte of input is asked for, as a
// pipe that pauses or a terminal needs.
TEST_F(CsvQueriesTest, WritesEachRowBeforeReadingOn) {
  test_support::HeldOutput screen;
  WatchingInput input("24,600,4\n26,520,5\r\n\n41,1,1\n", screen);
  std::istream in(&input);
  std::ostream out(&screen);
  std::ostringstream err;
  EXPECT_EQ(console::answer_csv_lines(tables, {in, out, err}), console::exit_all_read);
  const std::string first = header + "24,600,4,0.5,ok\n";
  const std::string second = first + "26,520,5,0.75,ok\n";
  ASSERT_EQ(input.shown_at_read.size(), input.text.size() + 1);
  EXPECT_EQ(input.shown_at_read[0], header);
  EXPECT_EQ(input.shown_at_read[9], first);   // the read after the first line end
  EXPECT_EQ(input.shown_at_read[19], second); // after the CR LF
  EXPECT_EQ(input.shown_at_read.back(), second + "41,1,1,,off_grid\n");
}

// A line that can be no query is rejected the moment that is known, before
// the rest of it has arrived, and what follows on it is passed over. The
// first line is split once its first 4096 bytes have come, or its end.
TEST_F(CsvQueriesTest, RejectsALineOfTooManyFieldsOrAnOverlongValueAtOnce) {
  const std::string first = "24,600,4\n";
  for (const std::string &start : {std::string("1,2,3,4"), "1 " + std::string(1025, '7')}) {
    test_support::HeldOutput screen;
    WatchingInput input(first + start + std::string(3000, ',') + "\n20,700,4\n", screen);
    std::istream in(&input);
    std::ostream out(&screen);
    std::ostringstream err;
    EXPECT_EQ(console::answer_csv_lines(tables, {in, out, err}), console::exit_fault);
    EXPECT_EQ(input.shown_at_read[first.size() + start.size() + 1],
              header + "24,600,4,0.5,ok\n,,,,rejected\n")
        << start;
    EXPECT_EQ(screen.shown, header + "24,600,4,0.5,ok\n,,,,rejected\n20,700,4,1,ok\n");
  }
  for (const std::string &start : {std::string("1,2,3,4"), "1 " + std::string(1025, '7')}) {
    test_support::HeldOutput screen;
    WatchingInput input(start + std::string(5000, ',') + "\n20,700,4\n", screen);
    std::istream in(&input);
    std::ostream out(&screen);
    std::ostringstream err;
    EXPECT_EQ(console::answer_csv_lines(tables, {in, out, err}), console::exit_fault);
    EXPECT_EQ(input.shown_at_read[4096 + 1], header + ",,,,rejected\n") << start;
    EXPECT_EQ(screen.shown, header + ",,,,rejected\n20,700,4,1,ok\n");
  }
}

using test_support::FullDevice;

// Wherever the output runs out, the run stops, says so once and fails.
TEST_F(CsvQueriesTest, AFailedWriteIsReportedWhereverItHappens) {
  const std::string input = "24,600,4\nabc,1,1\n41 700 4\n";
  for (const bool exact : {false, true}) {
    const Answers whole = run(input, exact);
    for (std::size_t room = 0; room < whole.out.size(); ++room) {
      std::istringstream in(input);
      FullDevice device(room);
      std::ostream out(&device);
      std::ostringstream err;
      EXPECT_EQ(console::answer_csv_lines(exact ? nullptr : tables, {in, out, err}),
                console::exit_fault)
          << room;
      EXPECT_EQ(device.written, whole.out.substr(0, room));
      const std::string message =
          "fuzzy_brake: cannot write standard output: No space left on device\n";
      EXPECT_TRUE(err.str().ends_with(message)) << room << err.str();
      EXPECT_EQ(err.str().find(message), err.str().size() - message.size()) << room;
    }
  }
}

// A rejected line's row that cannot be written ends the run there: neither
// its message nor any later line's is given, only the failed write.
TEST_F(CsvQueriesTest, AFailedWriteOfARejectedRowEndsTheRun) {
  const std::string input = "24,600,4\nabc,1,1\nxyz,1,1\n";
  const std::string rejected = ",,,,rejected\n";
  const std::string line_2 = "fuzzy_brake: line 2: speed: \"abc\" is not a number\n";
  const std::string line_3 = "fuzzy_brake: line 3: speed: \"xyz\" is not a number\n";
  const std::string failed = "fuzzy_brake: cannot write standard output: No space left on device\n";
  for (const bool exact : {false, true}) {
    const Answers whole = run(input, exact);
    ASSERT_EQ(whole.err, line_2 + line_3);
    // The first write holds the header, the first row and line 2's; each
    // rejected row is written at once, before its message.
    const std::size_t first_write = whole.out.size() - rejected.size();
    for (std::size_t room = 0; room < whole.out.size(); ++room) {
      std::istringstream in(input);
      FullDevice device(room);
      std::ostream out(&device);
      std::ostringstream err;
      EXPECT_EQ(console::answer_csv_lines(exact ? nullptr : tables, {in, out, err}),
                console::exit_fault)
          << room;
      EXPECT_EQ(err.str(), (room < first_write ? "" : line_2) + failed) << room;
    }
  }
}

TEST_F(CsvQueriesTest, AWriteErrorWithoutErrnoIsNotGivenAStaleReason) {
  const std::string input = "24,600,4\n41 700 4\n";
  const std::size_t whole = run(input).out.size();
  for (std::size_t room = 0; room < whole; ++room) {
    test_support::SilentlyFailing device(room);
    std::istringstream in(input);
    std::ostream out(&device);
    std::ostringstream err;
    errno = ENOTTY;
    EXPECT_EQ(console::answer_csv_lines(tables, {in, out, err}), console::exit_fault);
    EXPECT_EQ(err.str(), "fuzzy_brake: cannot write standard output: Input/output error\n") << room;
  }
}

struct ReadErrorCase {
  const char *input; // what is read before the error
  int error;
  const char *rows;
  const char *err;
};

std::ostream &operator<<(std::ostream &out, const ReadErrorCase &c) {
  return out << test_support::printable(c.input) << "_errno_" << c.error;
}

class CsvReadErrorTest : public CsvQueriesTest,
                         public testing::WithParamInterface<ReadErrorCase> {};

// A failed read is never taken for the end of the input: the lines read whole
// are answered, a line cut off by the failure is not.
TEST_P(CsvReadErrorTest, IsReportedAfterTheRowsOfEveryWholeLine) {
  const ReadErrorCase &c = GetParam();
  test_support::FailingSource source{c.input, c.error};
  std::FILE *file = test_support::open_failing_source(source);
  ASSERT_NE(file, nullptr);
  test_support::CFileBuffer buffer(file);
  std::istream in(&buffer);
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(console::answer_csv_lines(tables, {in, out, err, file}), console::exit_fault);
  EXPECT_EQ(out.str(), header + c.rows);
  EXPECT_EQ(err.str(), c.err);
  std::fclose(file);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, CsvReadErrorTest,
    testing::Values(ReadErrorCase{"", EBADF, "",
                                  "fuzzy_brake: cannot read standard input: Bad file descriptor\n"},
                    ReadErrorCase{"24,600,4\n", EIO, "24,600,4,0.5,ok\n",
                                  "fuzzy_brake: cannot read standard input: Input/output error\n"},
                    ReadErrorCase{"24,600,4\n26,520", EISDIR, "24,600,4,0.5,ok\n",
                                  "fuzzy_brake: cannot read standard input: Is a directory\n"},
                    // Set no errno of its own, the failure still has a reason.
                    ReadErrorCase{
                        "24,600,4", 0, "",
                        "fuzzy_brake: cannot read standard input: Input/output error\n"}));

TEST_F(CsvQueriesTest, AnInputStreamWithoutABufferIsAFailure) {
  std::istream in(nullptr);
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(console::answer_csv_lines(tables, {in, out, err}), console::exit_fault);
  EXPECT_EQ(out.str(), header);
  EXPECT_EQ(err.str(), "fuzzy_brake: cannot read standard input: Bad file descriptor\n");
}

TEST_F(CsvQueriesTest, AnInMemoryStreamThatFailsCountsAsAnIOError) {
  std::istringstream in("24,600,4\n");
  std::ostringstream out;
  std::ostringstream err;
  out.setstate(std::ios::badbit);
  EXPECT_EQ(console::answer_csv_lines(tables, {in, out, err}), console::exit_fault);
  EXPECT_EQ(err.str(), "fuzzy_brake: cannot write standard output: Input/output error\n");
}

// Rows far beyond one block of output: none lost at a block's end.
TEST_F(CsvQueriesTest, AnswersMoreLinesThanABlockHolds) {
  std::string input;
  std::string expected = header;
  for (int i = 0; i < 20000; ++i) {
    input += i % 2 == 0 ? "24,600,4\n" : "26.7 520 5\r\n";
    expected += i % 2 == 0 ? "24,600,4,0.5,ok\n" : "26.7,520,5,0.75,ok\n";
  }
  EXPECT_EQ(run(input).out, expected);
}

} // namespace

namespace {

const std::string crisp_header(console::crisp_csv_output_header);

Answers run_crisp(const std::string &input,
                  fuzzy::CrispMethod method = fuzzy::CrispMethod::centroid) {
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  const int status = console::run_crisp_csv_queries({in, out, err}, method);
  return {out.str(), err.str(), status};
}

TEST(CrispCsvQueries, AnswersEachLineWithItsLevelOrWhyThereIsNone) {
  const Answers answers = run_crisp("speed,distance\n22,650\n24 600\r\n\n5,650\n41,650\n"
                                    "24,-1\n-0,700\n40,1000\n26.7 , 520");
  EXPECT_EQ(answers.out, crisp_header +
                             "22,650,4.12745,ok\n24,600,4.5,ok\n5,650,,no_rule\n41,650,,outside\n"
                             "24,-1,,outside\n-0,700,,no_rule\n40,1000,,no_rule\n"
                             "26.7,520,4.96186,ok\n");
  EXPECT_EQ(answers.err, "");
  EXPECT_EQ(answers.status, console::exit_all_read);
  EXPECT_EQ(run_crisp("24,600\n", fuzzy::CrispMethod::lom).out, crisp_header + "24,600,5,ok\n");
  EXPECT_EQ(run_crisp("").out, crisp_header);
}

struct RejectedCrispLine {
  std::string line;
  std::string reason;
};

std::ostream &operator<<(std::ostream &out, const RejectedCrispLine &c) { return out << c.reason; }

class RejectedCrispLineTest : public testing::TestWithParam<RejectedCrispLine> {};

// Each kind of faulty line gets the rejected row, one message that names its
// line, and the exit status 1; the lines around it are answered.
TEST_P(RejectedCrispLineTest, IsNamedAndTheRestAnswered) {
  const Answers answers = run_crisp("22,650\n" + GetParam().line + "\n24,600\n");
  EXPECT_EQ(answers.out, crisp_header + "22,650,4.12745,ok\n,,,rejected\n24,600,4.5,ok\n");
  EXPECT_EQ(answers.err, "fuzzy_brake: line 2: " + GetParam().reason + "\n");
  EXPECT_EQ(answers.status, console::exit_fault);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RejectedCrispLineTest,
    testing::Values(
        RejectedCrispLine{"abc,650", "speed: \"abc\" is not a number"},
        RejectedCrispLine{"22 abc", "distance: \"abc\" is not a number"},
        RejectedCrispLine{"22,", "distance: \"\" is not a number"},
        RejectedCrispLine{",650", "speed: \"\" is not a number"},
        RejectedCrispLine{"22", "only 1 field; a query is speed, distance"},
        RejectedCrispLine{"22,650,4", "more than 2 fields; a query is speed, distance"},
        RejectedCrispLine{"speed,distance,brake", "more than 2 fields; a query is speed, distance"},
        RejectedCrispLine{"1e400,1", "speed: \"1e400\" is out of range for a double"},
        RejectedCrispLine{"nan 1", "speed: \"nan\" is not a number"},
        RejectedCrispLine{"1 " + std::string(1025, '7'), "distance: \"" + std::string(40, '7') +
                                                             "\"... is too long to be a number"},
        // Not on the first line, so not a header.
        RejectedCrispLine{"speed,distance", "speed: \"speed\" is not a number"}));

// A header names speed and distance as for degrees; a brake column is one of no interest.
TEST(CrispCsvQueries, TakesAHeaderOfItsTwoNames) {
  EXPECT_EQ(run_crisp("Distance,SPEED\r650,22\r600,24\r").out,
            crisp_header + "22,650,4.12745,ok\n24,600,4.5,ok\n");
  EXPECT_EQ(run_crisp("\xef\xbb\xbfspeed,distance,brake\n24,600,4\n22,650\n").out,
            crisp_header + "24,600,4.5,ok\n,,,rejected\n");
  const Answers refused = run_crisp("speed,brake\n24,600\n");
  EXPECT_EQ(refused.out, crisp_header);
  EXPECT_EQ(refused.err, "fuzzy_brake: line 1: the header names no distance column; it needs "
                         "speed and distance\n");
  EXPECT_EQ(refused.status, console::exit_fault);
}

// Each row is on the screen before the next byte of input is asked for.
TEST(CrispCsvQueries, WritesEachRowBeforeReadingOn) {
  test_support::HeldOutput screen;
  test_support::WatchingInput input("22,650\n1,2,3,4,5\n24 600\n", screen);
  std::istream in(&input);
  std::ostream out(&screen);
  std::ostringstream err;
  EXPECT_EQ(console::run_crisp_csv_queries({in, out, err}, fuzzy::CrispMethod::centroid),
            console::exit_fault);
  ASSERT_EQ(input.shown_at_read.size(), input.text.size() + 1);
  EXPECT_EQ(input.shown_at_read[0], crisp_header);
  EXPECT_EQ(input.shown_at_read[7], crisp_header + "22,650,4.12745,ok\n");
  // The third field rejects the line at once, before the rest of it is read.
  EXPECT_EQ(input.shown_at_read[12], crisp_header + "22,650,4.12745,ok\n,,,rejected\n");
  EXPECT_EQ(screen.shown, crisp_header + "22,650,4.12745,ok\n,,,rejected\n24,600,4.5,ok\n");
}

} // namespace
