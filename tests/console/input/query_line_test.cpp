#include "console/input/query_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printable.hpp"

namespace {

using console::LineFault;

struct LineCase {
  std::string line; // without its line end
  std::vector<std::string> fields;
  LineFault fault = LineFault::none;
};

std::ostream &operator<<(std::ostream &out, const LineCase &c) {
  return out << test_support::printable(c.line);
}

struct Split {
  std::vector<std::string> fields;
  LineFault fault;
};

// Splits `line`, handing it over `piece` bytes at a time, as chunks of input
// may cut a line anywhere; each piece is overwritten once it has been taken,
// as the next read overwrites a chunk.
Split split(const std::string &line, std::size_t piece) {
  console::QueryLine query{};
  console::start_line(query);
  for (std::size_t at = 0; at < line.size(); at += piece) {
    std::string chunk = line.substr(at, piece);
    console::take_bytes(query, chunk);
    console::keep_fields(query);
    chunk.assign(chunk.size(), '#');
  }
  console::end_line(query);
  Split result{{}, query.fault};
  if (query.fault == LineFault::none) {
    for (std::size_t i = 0; i < query.field_count; ++i) {
      result.fields.emplace_back(console::field_text(query, i));
    }
  }
  return result;
}

class QueryLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(QueryLineTest, SplitsTheLineIntoItsFields) {
  const LineCase &c = GetParam();
  for (const std::size_t piece : {c.line.size() + 1, std::size_t{1}, std::size_t{2}}) {
    const Split got = split(c.line, piece);
    EXPECT_EQ(got.fault, c.fault) << "in pieces of " << piece;
    EXPECT_EQ(got.fields, c.fields) << "in pieces of " << piece;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Separators, QueryLineTest,
    testing::Values(
        LineCase{"24,600,4", {"24", "600", "4"}}, LineCase{"24 600 4", {"24", "600", "4"}},
        LineCase{"24\t600\t4", {"24", "600", "4"}}, LineCase{"24 , 600 ,\t4", {"24", "600", "4"}},
        LineCase{"  24 600 4  ", {"24", "600", "4"}},
        LineCase{"24   600\t \t4", {"24", "600", "4"}}, LineCase{"24,600 4", {"24", "600", "4"}},
        // Line ends are the caller's: a CR that reaches a line is a byte of a field.
        LineCase{"24,600\r", {"24", "600\r"}}, LineCase{"24\r600 4", {"24\r600", "4"}},
        // Anything else belongs to a field, however odd.
        LineCase{"2;4,6\v0,\x7f", {"2;4", "6\v0", "\x7f"}},
        LineCase{std::string("a\0b,c,d", 7), {std::string("a\0b", 3), "c", "d"}}));

INSTANTIATE_TEST_SUITE_P(
    EmptyFields, QueryLineTest,
    testing::Values(LineCase{"", {}}, LineCase{" \t ", {}}, LineCase{"24,,4", {"24", "", "4"}},
                    LineCase{",600,4", {"", "600", "4"}}, LineCase{"24,600,", {"24", "600", ""}},
                    LineCase{",", {"", ""}}, LineCase{" , ", {"", ""}},
                    LineCase{",,", {"", "", ""}}, LineCase{"24, ,4", {"24", "", "4"}},
                    LineCase{"24 ,, 4", {"24", "", "4"}}, LineCase{"24", {"24"}},
                    LineCase{"24 600", {"24", "600"}}));

INSTANTIATE_TEST_SUITE_P(
    Faults, QueryLineTest,
    testing::Values(LineCase{"24,600,4,5", {}, LineFault::too_many_fields},
                    LineCase{"24 600 4 5", {}, LineFault::too_many_fields},
                    LineCase{"24,600,4,", {}, LineFault::too_many_fields},
                    LineCase{",,,", {}, LineFault::too_many_fields},
                    LineCase{"1 2 3 " + std::string(100000, 'x'), {}, LineFault::too_many_fields},
                    LineCase{std::string(1025, '9'), {}, LineFault::too_long},
                    LineCase{"1," + std::string(2000, '9') + ",3", {}, LineFault::too_long},
                    // A field of 1024 bytes is still a field.
                    LineCase{std::string(1024, '9') + " 1 2", {std::string(1024, '9'), "1", "2"}}));

// A fault is known, and said, the moment it is read, whatever follows.
TEST(QueryLine, SaysAtOnceWhenTheLineCanBeNoQuery) {
  console::QueryLine line{};
  console::start_line(line);
  EXPECT_FALSE(console::take_bytes(line, "1 2 3 "));
  EXPECT_TRUE(console::take_bytes(line, "4"));
  EXPECT_EQ(line.fault, LineFault::too_many_fields);
  EXPECT_FALSE(console::take_bytes(line, " 5 6"));
  EXPECT_FALSE(console::end_line(line));

  console::start_line(line);
  const std::string number = "1 " + std::string(1024, '0');
  EXPECT_FALSE(console::take_bytes(line, number));
  console::keep_fields(line);
  EXPECT_TRUE(console::take_bytes(line, "0"));
  EXPECT_EQ(line.fault, LineFault::too_long);
  EXPECT_EQ(line.faulty_field, 1U);
  EXPECT_EQ(console::field_text(line, 1), std::string(1025, '0'));

  console::start_line(line);
  EXPECT_FALSE(console::take_bytes(line, "1,2,3,"));
  EXPECT_TRUE(console::end_line(line)); // the comma stood for a fourth field
}

// Fields taken from adjacent bytes without keeping in between are still whole.
TEST(QueryLine, JoinsAFieldTakenInPiecesOfTheSameBytes) {
  const std::string bytes = "24.5,600";
  console::QueryLine line{};
  console::start_line(line);
  EXPECT_FALSE(console::take_bytes(line, std::string_view(bytes).substr(0, 2)));
  EXPECT_FALSE(console::take_bytes(line, std::string_view(bytes).substr(2, 4)));
  EXPECT_FALSE(console::take_bytes(line, std::string_view(bytes).substr(6)));
  console::end_line(line);
  ASSERT_EQ(line.field_count, 2U);
  EXPECT_EQ(console::field_text(line, 0), "24.5");
  EXPECT_EQ(console::field_text(line, 1), "600");
}

struct FirstLineCase {
  std::string line;
  bool header;
  std::vector<int> names; // for each column: 0 speed, 1 distance, 2 brake, -1 another
  LineFault fault = LineFault::none;
  std::size_t field_count = 0; // when it is no header
};

std::ostream &operator<<(std::ostream &out, const FirstLineCase &c) {
  return out << test_support::printable(c.line);
}

class FirstLineTest : public testing::TestWithParam<FirstLineCase> {};

// A first line is a header until one of its fields is a number; each of its
// fields is looked at as it ends, wherever the pieces cut it.
TEST_P(FirstLineTest, IsAHeaderWhenNoFieldIsANumber) {
  const FirstLineCase &c = GetParam();
  for (const std::size_t piece : {c.line.size() + 1, std::size_t{1}, std::size_t{3}}) {
    console::QueryLine line{};
    console::start_first_line(line);
    for (std::size_t at = 0; at < c.line.size(); at += piece) {
      std::string chunk = c.line.substr(at, piece);
      console::take_bytes(line, chunk);
      console::keep_fields(line);
      chunk.assign(chunk.size(), '#');
    }
    console::end_line(line);
    SCOPED_TRACE(testing::Message() << "in pieces of " << piece);
    EXPECT_EQ(console::is_header(line), c.header);
    EXPECT_EQ(line.fault, c.fault);
    if (c.header) {
      ASSERT_EQ(line.field_count, c.names.size());
      for (std::size_t i = 0; i < c.names.size(); ++i) {
        const int name = line.names[i] == console::skipped_column ? -1 : line.names[i];
        EXPECT_EQ(name, c.names[i]) << i;
      }
    } else if (c.fault == LineFault::none) {
      EXPECT_EQ(line.field_count, c.field_count);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, FirstLineTest,
    testing::Values(
        FirstLineCase{"speed,distance,brake", true, {0, 1, 2}},
        FirstLineCase{" Distance , SPEED ,\tbrake ", true, {1, 0, 2}},
        FirstLineCase{"time,speed,note,distance,brake,x", true, {-1, 0, -1, 1, 2, -1}},
        FirstLineCase{"speed,speed,,brake", true, {0, 0, -1, 2}},
        FirstLineCase{"speeds distance", true, {-1, 1}},
        // A long name of another column is no fault; a long first field is one.
        FirstLineCase{"speed,distance,brake," + std::string(2000, 'n'), true, {0, 1, 2, -1}},
        FirstLineCase{std::string(1025, 'n') + ",speed", false, {}, LineFault::too_long},
        // A number anywhere makes it a query, held to three fields at once.
        FirstLineCase{"24,600,4", false, {}, LineFault::none, 3},
        FirstLineCase{"abc,600", false, {}, LineFault::none, 2},
        FirstLineCase{"speed,1e400,brake", false, {}, LineFault::none, 3},
        FirstLineCase{"a,b,c,4", false, {}, LineFault::too_many_fields},
        FirstLineCase{"1,b,c,d,e", false, {}, LineFault::too_many_fields},
        FirstLineCase{"", false, {}, LineFault::none, 0},
        // More columns than a header may have.
        FirstLineCase{[] {
                        std::string names = "x";
                        for (std::size_t i = 0; i < console::max_columns; ++i) {
                          names += ",x";
                        }
                        return names;
                      }(),
                      false,
                      {},
                      LineFault::too_many_fields}));

// After a header, each column goes where it said; the others are passed over,
// however long, and only the query's fields are held to a number's length.
TEST(QueryLine, TakesTheColumnsAHeaderNamed) {
  console::ColumnMap columns{};
  columns.count = 4;
  columns.fields = {console::skipped_column, 2, 0, 1};
  console::QueryLine line{};
  console::start_mapped_line(line, columns);
  const std::string bytes = std::string(5000, 'n') + ",4,24,600";
  EXPECT_FALSE(console::take_bytes(line, bytes));
  EXPECT_FALSE(console::end_line(line));
  EXPECT_EQ(line.field_count, 4U);
  EXPECT_EQ(console::field_text(line, 0), "24");
  EXPECT_EQ(console::field_text(line, 1), "600");
  EXPECT_EQ(console::field_text(line, 2), "4");

  console::start_mapped_line(line, columns);
  EXPECT_TRUE(console::take_bytes(line, "n,4,24,600,5"));
  EXPECT_EQ(line.fault, LineFault::too_many_fields);
}

} // namespace
