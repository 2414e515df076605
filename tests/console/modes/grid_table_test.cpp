#include "console/modes/grid_table.hpp"

#include <gtest/gtest.h>

#include "full_device.hpp"
#include "tables_fixture.hpp"
#include "write_recorder.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "console/exit_status.hpp"
#include "fuzzy/fuzzy_operators.hpp"

namespace {

// The tables are built once; every test writes the table from them.
class GridTableTest : public test_support::TablesTest {
protected:
  static std::string table_text(bool full_precision = false) {
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    console::OutputBlock block = console::allocate_output_block();
    EXPECT_TRUE(console::write_grid_table(*tables, block, {in, out, err}, full_precision));
    EXPECT_EQ(err.str(), "");
    return out.str();
  }

  // Each piece the table hands its output stream, as a file would see them.
  static std::vector<std::string> table_writes() {
    std::istringstream in;
    test_support::WriteRecorder recorder;
    std::ostream out(&recorder);
    std::ostringstream err;
    console::OutputBlock block = console::allocate_output_block();
    EXPECT_TRUE(console::write_grid_table(*tables, block, {in, out, err}));
    return recorder.writes;
  }
};

std::vector<std::string> split(const std::string &text, char separator) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t at = text.find(separator); at != std::string::npos;
       at = text.find(separator, from)) {
    parts.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  parts.push_back(text.substr(from));
  return parts;
}

std::string streamed(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// Every row, parsed back: its point's coordinates, each rule's output and the
// aggregate, as the records hold them and as a stream writes them.
TEST_F(GridTableTest, HoldsEveryPointInGridOrder) {
  const std::string text = table_text();
  ASSERT_TRUE(text.ends_with("\n"));
  const std::vector<std::string> lines = split(text.substr(0, text.size() - 1), '\n');
  ASSERT_EQ(lines.size(), fuzzy::GRID_POINTS + 1);
  EXPECT_EQ(lines[0] + "\n", console::grid_table_header);
  EXPECT_EQ(lines[0], "speed,distance,brake,rule_1,rule_2,total_mui");
  for (std::size_t n = 0; n < fuzzy::GRID_POINTS; ++n) {
    const std::vector<std::string> fields = split(lines[n + 1], ',');
    ASSERT_EQ(fields.size(), 6U) << lines[n + 1];
    const fuzzy::GridPoint &rule1 = tables->rule1_points[n];
    const fuzzy::GridPoint &rule2 = tables->rule2_points[n];
    const double total = fuzzy::fuzzy_max(rule1.mui_rule, rule2.mui_rule);
    const std::vector<double> expected{rule1.speed,    rule1.distance, rule1.brake,
                                       rule1.mui_rule, rule2.mui_rule, total};
    for (std::size_t i = 0; i < fields.size(); ++i) {
      ASSERT_EQ(fields[i], streamed(expected[i])) << "row " << n << ": " << lines[n + 1];
      const double parsed = std::strtod(fields[i].c_str(), nullptr);
      ASSERT_LE(std::abs(parsed - expected[i]), 5e-7 * std::abs(expected[i])) << lines[n + 1];
    }
  }
}

// In full, every number reads back as the very double the tables hold.
TEST_F(GridTableTest, InFullEveryNumberReadsBackToTheBit) {
  const std::string text = table_text(true);
  const std::vector<std::string> lines = split(text.substr(0, text.size() - 1), '\n');
  ASSERT_EQ(lines.size(), fuzzy::GRID_POINTS + 1);
  std::size_t longer = 0;
  for (std::size_t n = 0; n < fuzzy::GRID_POINTS; ++n) {
    const std::vector<std::string> fields = split(lines[n + 1], ',');
    ASSERT_EQ(fields.size(), 6U) << lines[n + 1];
    const fuzzy::GridPoint &rule1 = tables->rule1_points[n];
    const fuzzy::GridPoint &rule2 = tables->rule2_points[n];
    const std::vector<double> expected{rule1.speed,    rule1.distance, rule1.brake,
                                       rule1.mui_rule, rule2.mui_rule, tables->total_mui[n]};
    for (std::size_t i = 0; i < fields.size(); ++i) {
      ASSERT_EQ(std::strtod(fields[i].c_str(), nullptr), expected[i]) << lines[n + 1];
      longer += fields[i].size() > streamed(expected[i]).size() ? 1U : 0U;
    }
  }
  EXPECT_GT(longer, 0U); // some degree needs more than six digits
  EXPECT_NE(text.find("\n27,699,4,0.125,0.0025000000000000022,0.125\n"), std::string::npos);
}

std::string row_of(const std::string &text, int speed, int distance, int brake) {
  std::ostringstream start_text;
  start_text << '\n' << speed << ',' << distance << ',' << brake << ',';
  const std::string start = start_text.str();
  const std::size_t at = text.find(start);
  if (at == std::string::npos) {
    return "no row";
  }
  return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

struct KnownRow {
  int speed;
  int distance;
  int brake;
  const char *row;
};

// The points whose degrees were worked out by hand.
TEST_F(GridTableTest, GivesTheKnownPointsTheirDegrees) {
  const std::string text = table_text();
  for (const KnownRow &known : {
           KnownRow{20, 700, 4, "20,700,4,1,0,1"},
           KnownRow{28, 500, 5, "28,500,5,0,1,1"},
           KnownRow{24, 600, 4, "24,600,4,0.5,0.25,0.5"},
           KnownRow{22, 650, 4, "22,650,4,0.75,0.125,0.75"},
           KnownRow{20, 699, 3, "20,699,3,0.4975,0,0.4975"},
           KnownRow{27, 699, 4, "27,699,4,0.125,0.0025,0.125"},
           KnownRow{26, 520, 5, "26,520,5,0.05,0.75,0.75"},
           KnownRow{28, 699, 4, "28,699,4,0,0.0025,0.0025"},
           KnownRow{27, 699, 5, "27,699,5,0.0625,0.005,0.0625"},
           KnownRow{0, 0, 0, "0,0,0,0,0,0"},
           KnownRow{40, 1000, 10, "40,1000,10,0,0,0"},
       }) {
    EXPECT_EQ(row_of(text, known.speed, known.distance, known.brake), known.row);
  }
}

// The aggregate is brought up to date first, not taken as the column stands.
TEST_F(GridTableTest, AggregatesBeforeWriting) {
  for (std::size_t n = 0; n < fuzzy::GRID_POINTS; ++n) {
    tables->total_mui[n] = std::numeric_limits<double>::quiet_NaN();
  }
  const std::string text = table_text();
  EXPECT_EQ(text.find("nan"), std::string::npos);
  EXPECT_EQ(row_of(text, 26, 520, 5), "26,520,5,0.05,0.75,0.75");
}

using test_support::FullDevice;

// Wherever the output runs out, in the header, at a block's end or in the
// last row, the table stops, says so once and fails.
// The longest row: six numbers of up to 13 characters, each with its separator.
constexpr std::size_t longest_row = std::size_t{6} * 14;

// The header and the rows go out in whole blocks, each one write that fills
// the block as far as a row fits, the last one excepted.
TEST_F(GridTableTest, WritesWholeBlocks) {
  const std::vector<std::string> writes = table_writes();
  ASSERT_GE(writes.size(), 2U);
  EXPECT_TRUE(writes.front().starts_with(console::grid_table_header));
  std::string joined;
  for (std::size_t i = 0; i < writes.size(); ++i) {
    EXPECT_LE(writes[i].size(), console::output_block_size) << i;
    if (i + 1 < writes.size()) {
      EXPECT_GE(writes[i].size(), console::output_block_size - longest_row) << i;
    }
    EXPECT_TRUE(writes[i].ends_with("\n")) << i;
    joined += writes[i];
  }
  EXPECT_EQ(joined, table_text());
}

TEST_F(GridTableTest, AFailedWriteIsReportedOnce) {
  const std::size_t first_block = table_writes().front().size();
  const std::size_t whole = table_text().size();
  for (const std::size_t room : {std::size_t{0}, std::size_t{1}, first_block - 1, first_block,
                                 first_block + 1, 2 * first_block, whole / 2, whole - 1}) {
    std::istringstream in;
    FullDevice device(room);
    std::ostream out(&device);
    std::ostringstream err;
    console::OutputBlock block = console::allocate_output_block();
    EXPECT_FALSE(console::write_grid_table(*tables, block, {in, out, err})) << room;
    EXPECT_EQ(device.written.size(), room);
    EXPECT_EQ(err.str(), "fuzzy_brake: cannot write standard output: No space left on device\n")
        << room;
  }
}

TEST_F(GridTableTest, ReadsNoInput) {
  std::istringstream in("24 600 4\n");
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(console::run_grid_table({in, out, err}), console::exit_done);
  EXPECT_EQ(in.rdbuf()->in_avail(), 9);
  EXPECT_TRUE(out.str().starts_with(console::grid_table_header));
}

} // namespace
