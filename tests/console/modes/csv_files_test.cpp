// --csv on files as spreadsheets and pandas write them: quoted fields, other
// separators, a first line that only looks like a header, and the other
// columns carried through with --keep-columns.
#include "console/modes/csv_queries.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "console/exit_status.hpp"
#include "printable.hpp"

namespace {

struct Answers {
  std::string out;
  std::string err;
  int status;
};

// Each call has its own streams, so no state passes from one input to the next, and output and
// messages can be compared whole.
Answers run(const std::string &input, const console::CsvMode &mode) {
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  const int status = console::run_csv_queries({in, out, err}, mode);
  return {out.str(), err.str(), status};
}

// Members not named here keep their defaults, so each kept mode differs from its plain one in
// keep_columns alone. Exact queries need speed, distance and brake; crisp ones need only speed and
// distance, which makes a brake column one of the other columns there.
constexpr console::CsvMode exact{.exact = true};
constexpr console::CsvMode exact_kept{.exact = true, .keep_columns = true};
constexpr console::CsvMode crisp{.crisp = true};
constexpr console::CsvMode crisp_kept{.crisp = true, .keep_columns = true};

// The data every file below holds, written plainly.
const std::string plain = "24,600,4\n22,650,4.5\n24.9,600.7,4.5\n41,700,4\n";

struct SpreadsheetFile {
  const char *name;
  std::string text;
};

// The name stands for the case in test output, in place of the whole file's text.
std::ostream &operator<<(std::ostream &out, const SpreadsheetFile &c) { return out << c.name; }

class SpreadsheetFileTest : public testing::TestWithParam<SpreadsheetFile> {};

// However a file is written, its rows are those of the same data written
// plainly, and nothing is said about it.
TEST_P(SpreadsheetFileTest, GivesTheRowsOfThePlainData) {
  // The wanted rows come from the same code, not from fixed text, so this shows that the two files
  // are read alike, not that the answers are right. The status is asserted first because a
  // baseline with rejected rows would prove nothing.
  const Answers wanted = run(plain, exact);
  ASSERT_EQ(wanted.status, console::exit_all_read);
  const Answers got = run(GetParam().text, exact);
  EXPECT_EQ(got.out, wanted.out);
  EXPECT_EQ(got.err, "");
  EXPECT_EQ(got.status, console::exit_all_read);
}

// Several cases differ from the plain data in more than one way. The semicolon file writes 24.9 as
// 24,9, which works because its header is split by semicolons. The byte order mark comes before
// the first name, and names match in either case. The file with blank lines first also lacks a
// final line end. When adding text after a \x escape, mind that the escape takes in every hex
// digit that follows: "\xbfTime" ends where it should, but "\xbfBrake" would not.
INSTANTIATE_TEST_SUITE_P(
    Files, SpreadsheetFileTest,
    testing::Values(
        // pandas' to_csv: the index first, under an empty name; time stamps with a blank.
        SpreadsheetFile{"pandas", ",timestamp,speed,distance,brake\n"
                                  "0,2024-05-01 08:00:00+00:00,24,600,4\n"
                                  "1,2024-05-01 08:00:00.1+00:00,22,650,4.5\n"
                                  "2,2024-05-01 08:00:01+00:00,24.9,600.7,4.5\n"
                                  "3,2024-05-01 08:00:02+00:00,41,700,4\n"},
        SpreadsheetFile{"pandas, every field quoted",
                        "\"\",\"timestamp\",\"speed\",\"distance\",\"brake\"\n"
                        "\"0\",\"2024-05-01 08:00:00\",\"24\",\"600\",\"4\"\n"
                        "\"1\",\"2024-05-01 08:00:01\",\"22\",\"650\",\"4.5\"\n"
                        "\"2\",\"2024-05-01 08:00:02\",\"24.9\",\"600.7\",\"4.5\"\n"
                        "\"3\",\"2024-05-01 08:00:03\",\"41\",\"700\",\"4\"\n"},
        SpreadsheetFile{"notes with commas, quotes and line ends",
                        "speed,distance,brake,note\n"
                        "24,600,4,\"hard, braking\"\n"
                        "22,650,4.5,\"said \"\"stop\"\"\"\n"
                        "24.9,600.7,4.5,\"two\nlines\"\n"
                        "41,700,4,\"CR LF\r\ninside\"\n"},
        SpreadsheetFile{"a spreadsheet's CSV UTF-8, CR LF",
                        "\xef\xbb\xbfTime,Speed,Distance,Brake\r\n08:00,24,600,4\r\n"
                        "08:01,22,650,4.5\r\n08:02,24.9,600.7,4.5\r\n08:03,41,700,4\r\n"},
        SpreadsheetFile{"semicolons and decimal commas (de, fr)",
                        "Zeit;speed;distance;brake\r\n08:00;24;600;4\r\n08:01;22;650;4,5\r\n"
                        "08:02;24,9;600,7;4,5\r\n08:03;41;700;4\r\n"},
        SpreadsheetFile{"semicolons, quoted names, points (en, semicolon list separator)",
                        "\"time\";\"speed\";\"distance\";\"brake\"\n\"t 1\";24;600;4\n"
                        "\"t 2\";22;650;4.5\n\"t 3\";24.9;600.7;4.5\n\"t 4\";41;700;4\n"},
        SpreadsheetFile{"tabs, blanks within fields",
                        "time stamp\tspeed\tdistance\tbrake\n2024-05-01 08:00\t24\t600\t4\n"
                        "2024-05-01 08:01\t22\t650\t4.5\n2024-05-01 08:02\t24.9\t600.7\t4.5\n"
                        "2024-05-01 08:03\t41\t700\t4\n"},
        SpreadsheetFile{"blanks around fields and names, blank lines first",
                        "\n  \n speed , \"distance\" ,brake\n 24 , 600 ,4\n22,650 , 4.5 \n"
                        "\n24.9 ,600.7, 4.5\n41,700,4"},
        SpreadsheetFile{"blank-separated values after a comma header",
                        "speed,distance,brake\n24 600 4\n22\t650 4.5\n24.9,600.7,4.5\n41 700 4\n"},
        SpreadsheetFile{"quoted values without a header", "\"24\",\"600\",\"4\"\n"
                                                          "22 \"650\" 4.5\n24.9,600.7,4.5\n"
                                                          "41,700,\"4\"\n"}));

// err also decides the expected status: when it is empty every line must have been read, otherwise
// the run must end in exit_fault.
struct FirstLine {
  std::string input;
  std::string rows; // after the header
  std::string err;
};

std::ostream &operator<<(std::ostream &out, const FirstLine &c) {
  return out << test_support::printable(c.input);
}

class FirstLineTest : public testing::TestWithParam<FirstLine> {};

// A first line is the header when a field names a column: a line that names
// none is a query, answered or rejected on its own; one that names some but
// not all is refused, and the lines after it are not read.
TEST_P(FirstLineTest, IsAHeaderOnlyWhereItNamesAColumn) {
  const Answers got = run(GetParam().input, exact);
  // The output header is expected even when the input's header is refused; rows is then empty, as
  // the lines below it go unread.
  EXPECT_EQ(got.out, std::string(console::csv_output_header) + GetParam().rows);
  EXPECT_EQ(got.err, GetParam().err);
  EXPECT_EQ(got.status, GetParam().err.empty() ? console::exit_all_read : console::exit_fault);
}

// Without a header a semicolon separates nothing, so the first case is a single field, and the
// line after it is still answered. "time,note" names no column and is rejected as a query of two
// fields, while a line naming speed and distance but no brake is refused as a header. In the last
// case the open quote does not reach past the first line, so the next line is data with x as its
// fourth field.
INSTANTIATE_TEST_SUITE_P(
    Lines, FirstLineTest,
    testing::Values(
        FirstLine{"\"24\";600;4\n24,600,4\n", ",,,,rejected\n24,600,4,0.5,ok\n",
                  "fuzzy_brake: line 1: only 1 field; a query is speed, distance, brake\n"},
        FirstLine{"time,note\n24,600,4\n", ",,,,rejected\n24,600,4,0.5,ok\n",
                  "fuzzy_brake: line 1: only 2 fields; a query is speed, distance, brake\n"},
        FirstLine{"\"time\",\"speed\",\"distance\"\n24,600,4\n", "",
                  "fuzzy_brake: line 1: the header names no brake column; it needs speed, "
                  "distance and brake\n"},
        FirstLine{"speed;distance\n24;600;4\n", "",
                  "fuzzy_brake: line 1: the header names no brake column; it needs speed, "
                  "distance and brake\n"},
        FirstLine{"\n\r\n,speed,distance,brake\n,24,600,4\n", "24,600,4,0.5,ok\n", ""},
        // A first line ends at its first line end, quotes or none.
        FirstLine{"speed,distance,brake,\"note\n24,600,4,x\n", "24,600,4,0.5,ok\n", ""}));

// With a header delimited by one separator, only that one separates fields,
// but for a line of blank-separated values, which holds no separator at all.
TEST(CsvFiles, SplitsEachLineAsTheHeaderIsSplit) {
  // The commas separate nothing under a semicolon header, so the whole line is one field.
  EXPECT_EQ(run("speed;distance;brake\n24,600,4\n", exact).err,
            "fuzzy_brake: line 2: only 1 field; a query is speed, distance, brake\n");
  // One comma is enough to stop blanks from separating: the fields are "24 600" and "4".
  EXPECT_EQ(run("speed,distance,brake\n24 600,4\n", exact).err,
            "fuzzy_brake: line 2: only 2 fields; a query is speed, distance, brake\n");
  // Here the count of three is right, so the blank inside the second field shows up as a bad
  // number instead.
  EXPECT_EQ(run("speed,distance,brake\n24,60 0,4\n", exact).err,
            "fuzzy_brake: line 2: distance: \"60 0\" is not a number\n");
  // A decimal comma only where semicolons separate, and only one.
  EXPECT_EQ(run("speed;distance;brake\n24,5;1,000,5;4\n", exact).err,
            "fuzzy_brake: line 2: distance: \"1,000,5\" is not a number\n");
  // A tab header allows no decimal comma, though the comma does not separate there either.
  EXPECT_EQ(run("speed\tdistance\tbrake\n24,5\t600\t4\n", exact).err,
            "fuzzy_brake: line 2: speed: \"24,5\" is not a number\n");
}

// A line end within quotes is the field's, wherever the input is cut; a quote
// that is never closed runs to the end of the input.
TEST(CsvFiles, KeepsALineEndWithinQuotesWhereverTheInputIsCut) {
  // The notes hold a bare LF and a CR LF within quotes. The input is 58 bytes long, so the loop
  // below runs with pieces of 1 to 58 bytes and cuts between the CR and the LF, and on either side
  // of a quote, at some size.
  const std::string input = "speed,distance,brake,note\n24,600,4,\"a\nb\"\n22,650,4.5,\"c\r\n\"\n";
  const std::string rows =
      std::string(console::csv_output_header) + "24,600,4,0.5,ok\n22,650,4.5,0.5625,ok\n";
  // Input handed out `size` bytes at a time, so that each chunk ends anywhere.
  struct Pieces : std::streambuf {
    // Keeps its own copy of the bytes, since the read pointers set in underflow point straight
    // into it and must stay valid while the stream is read.
    Pieces(std::string bytes, std::size_t size) : text(std::move(bytes)), piece(size) {}
    int_type underflow() override {
      // Every byte has been handed out; without this the next piece would be empty and there would
      // be no byte to return.
      if (at == text.size()) {
        return traits_type::eof();
      }
      // The last piece may be shorter: with a size of 50 the first holds 50 bytes and the second
      // min(50, 8) = 8.
      const std::size_t n = std::min(piece, text.size() - at);
      setg(text.data() + at, text.data() + at, text.data() + at + n);
      at += n;
      // at has already moved on, so at - n is the first byte of this piece, where the read
      // position stands. to_int_type keeps a byte of 0x80 or more from turning into a negative
      // value that could pass for end of file.
      return traits_type::to_int_type(text[at - n]);
    }
    std::string text;
    std::size_t piece;
    // Offset of the first byte not yet handed out; it only grows, so a Pieces object can be read
    // through once.
    std::size_t at = 0;
  };
  for (std::size_t size = 1; size <= input.size(); ++size) {
    // A new object for each size, as the one before is used up.
    Pieces pieces(input, size);
    std::istream in(&pieces);
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(console::run_csv_queries({in, out, err}, exact), console::exit_all_read) << size;
    EXPECT_EQ(out.str(), rows) << size;
  }
  // The open quote takes in the line end and the whole second row, so the first query is answered
  // and 22,650 gives no row of its own.
  EXPECT_EQ(run("speed,distance,brake,note\n24,600,4,\"open\n22,650,4.5\n", exact).out,
            std::string(console::csv_output_header) + "24,600,4,0.5,ok\n");
}

// out is the full output including its header line, because the names of the carried columns are
// part of what is checked. As with FirstLine, an empty err means that exit_all_read is expected.
struct KeptColumns {
  const char *name;
  console::CsvMode mode;
  std::string input;
  std::string out;
  std::string err;
};

std::ostream &operator<<(std::ostream &out, const KeptColumns &c) { return out << c.name; }

class KeptColumnsTest : public testing::TestWithParam<KeptColumns> {};

// Output, messages and status are compared separately, so a rejected row has to show in all three:
// as a row in its place, as a line naming the fault, and as exit_fault.
TEST_P(KeptColumnsTest, CarriesTheOtherColumnsAfterTheAnswer) {
  const Answers got = run(GetParam().input, GetParam().mode);
  EXPECT_EQ(got.out, GetParam().out);
  EXPECT_EQ(got.err, GetParam().err);
  EXPECT_EQ(got.status, GetParam().err.empty() ? console::exit_all_read : console::exit_fault);
}

// Carried fields are quoted on output when they hold a comma, a quote, a line end or outer blanks.
// In crisp mode brake is no input, so it is carried, and as the answer has a brake column it
// becomes input_brake; Status clashes despite its capital. Rejected rows keep what was read:
// "c,24,600" has no fifth field, so u is empty, while "d,1,2,3,4,5" fills u with 4 and drops the
// 5. The note of 70000 bytes exceeds 64 KiB, which is 65536, so it is left empty, and the next row
// is answered as usual.
INSTANTIATE_TEST_SUITE_P(
    Rows, KeptColumnsTest,
    testing::Values(
        KeptColumns{"in the header's order, quoted as needed", exact_kept,
                    "id,speed,\"a, b\",distance,brake,note\n"
                    "7,24,x,600,4,\"said \"\"stop\"\"\"\n"
                    "8,22,\" y \",650,4.5,\"two\nlines\"\n",
                    "speed,distance,brake,total_mui,status,id,\"a, b\",note\n"
                    "24,600,4,0.5,ok,7,x,\"said \"\"stop\"\"\"\n"
                    "22,650,4.5,0.5625,ok,8,\" y \",\"two\nlines\"\n",
                    ""},
        KeptColumns{"byte for byte otherwise", exact_kept,
                    "note;speed;distance;brake\n\xc3\xa9t\xc3\xa9 \xe2\x80\x94 1;24;600;4\n",
                    "speed,distance,brake,total_mui,status,note\n"
                    "24,600,4,0.5,ok,\xc3\xa9t\xc3\xa9 \xe2\x80\x94 1\n",
                    ""},
        KeptColumns{"blanks kept as they stand, but those before a quote", exact_kept,
                    "speed;distance;brake;a;b;c\n24;600;4;  two  words ;\t;  \"q\"\n",
                    "speed,distance,brake,total_mui,status,a,b,c\n"
                    "24,600,4,0.5,ok,\"  two  words \",\"\t\",q\n",
                    ""},
        KeptColumns{"a name an answer's column takes is renamed", crisp_kept,
                    "speed,distance,brake,Status\n22,650,3,open\n",
                    "speed,distance,brake,status,input_brake,input_Status\n"
                    "22,650,4.12745,ok,3,open\n",
                    ""},
        KeptColumns{"rejected rows carry them too, as far as read", exact_kept,
                    "t,speed,distance,brake,u\na,abc,600,4,b\nc,24,600\nd,1,2,3,4,5\n",
                    "speed,distance,brake,total_mui,status,t,u\n,,,,rejected,a,b\n"
                    ",,,,rejected,c,\n,,,,rejected,d,4\n",
                    "fuzzy_brake: line 2: speed: \"abc\" is not a number\n"
                    "fuzzy_brake: line 3: only 3 fields; the header names 5 columns\n"
                    "fuzzy_brake: line 4: more than 5 fields; the header names 5 columns\n"},
        KeptColumns{"other columns past their room", exact_kept,
                    "speed,distance,brake,note\n24,600,4," + std::string(70000, 'x') +
                        "\n22,650,4.5,y\n",
                    "speed,distance,brake,total_mui,status,note\n,,,,rejected,\n"
                    "22,650,4.5,0.5625,ok,y\n",
                    "fuzzy_brake: line 2: its other columns hold more than 64 KiB\n"},
        KeptColumns{"no header, no other columns", exact_kept, "24,600,4\n",
                    "speed,distance,brake,total_mui,status\n24,600,4,0.5,ok\n", ""},
        KeptColumns{"a refused header", exact_kept, "speed,note\n24,x\n",
                    "speed,distance,brake,total_mui,status\n",
                    "fuzzy_brake: line 1: the header names no distance column; it needs "
                    "speed, distance and brake\n"},
        KeptColumns{"every method",
                    {.crisp = true, .all_methods = true, .keep_columns = true},
                    "n,speed,distance\n1,22,650\n2,5,650\n",
                    "speed,distance,centroid,bisector,mom,som,lom,status,n\n"
                    "22,650,4.12745,4.06351,4,4,4,ok,1\n5,650,,,,,,no_rule,2\n",
                    ""}));

// --crisp=all without the other columns: a column for each method.
TEST(CsvFiles, AnswersWithEveryMethodSideBySide) {
  // No header comes first, so the fields are taken in order as speed and distance. With
  // full_precision the first centroid is 4.127450980392157 where the default would give 4.12745.
  const Answers got = run("22,650\n24,600\nabc,1\n41,1\n",
                          {.crisp = true, .all_methods = true, .full_precision = true});
  // The rejected row has seven empty fields before its status, two for the inputs and five for the
  // methods. An outside row keeps its speed and distance and leaves just the five levels empty.
  EXPECT_EQ(got.out, "speed,distance,centroid,bisector,mom,som,lom,status\n"
                     "22,650,4.127450980392157,4.063508326896292,4,4,4,ok\n"
                     "24,600,4.5,4.5,4.5,4,5,ok\n,,,,,,,rejected\n41,1,,,,,,outside\n");
  // The rejected "abc" row is enough for exit_fault, although the lines around it were read and
  // have their rows.
  EXPECT_EQ(got.status, console::exit_fault);
  // With a single method the level goes under brake, and there is one level column instead of
  // five.
  EXPECT_EQ(run("22,650\n", crisp).out, "speed,distance,brake,status\n22,650,4.12745,ok\n");
}

} // namespace
