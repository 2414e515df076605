/*
 * Compares the whole crisp table, for each defuzzification method, with what a session answers at
 * the same speed and distance, and checks that a failed write is reported. The expected text of a
 * row comes from brake_level, and both the table and answer_crisp_query are held to it.
 */
#include "console/modes/crisp_table.hpp"

#include <gtest/gtest.h>

#include "full_device.hpp"

#include <optional>
#include <sstream>
#include <string>

#include "console/exit_status.hpp"
#include "console/modes/query_loop.hpp"
#include "fuzzy/grid.hpp"

namespace {

// Default stream format, six significant digits, so 4.127450980392157 becomes 4.12745.
std::string streamed(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

std::string table_text(fuzzy::CrispMethod method) {
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  console::OutputBlock block = console::allocate_output_block();
  EXPECT_TRUE(console::write_crisp_table(method, block, {in, out, err}));
  EXPECT_EQ(err.str(), "");
  return out.str();
}

// Every row, in order, against the level the session gives for the same
// speed and distance, written as the session writes it.
TEST(CrispTable, HoldsTheSessionsLevelAtEveryPoint) {
  for (const fuzzy::CrispMethodName &m : fuzzy::crisp_methods) {
    const std::string text = table_text(m.method);
    std::istringstream rows(text);
    std::string row;
    ASSERT_TRUE(std::getline(rows, row));
    EXPECT_EQ(row + "\n", console::crisp_table_header);
    // Each rule covers 15 speeds by 399 distances, and they share 7 speeds (21 to 27) by 199
    // distances (501 to 699): 11970 - 1393 = 10577 levels.
    int levels = 0;
    for (int s = 0; s < fuzzy::SPEED_STEPS; ++s) {
      for (int d = 0; d < fuzzy::DISTANCE_STEPS; ++d) {
        ASSERT_TRUE(std::getline(rows, row)) << s << ' ' << d;
        const std::optional<double> level = fuzzy::brake_level(s, d, m.method);
        std::ostringstream session;
        console::answer_crisp_query(s, d, m.method, session);
        // A point without a level ends in its second comma, as "0,0,", and there the session
        // writes nothing.
        const std::string expected = level ? streamed(*level) : "";
        ASSERT_EQ(row, std::to_string(s) + ',' + std::to_string(d) + ',' + expected) << m.name;
        ASSERT_EQ(session.str(), level ? "Brake = " + expected + "\n" : "") << m.name;
        levels += level ? 1 : 0;
      }
    }
    EXPECT_FALSE(std::getline(rows, row)) << row;
    // getline accepts a last row without its line end, so that is looked for in the text itself.
    EXPECT_TRUE(text.ends_with("\n"));
    // Rule 1 fires at speeds 13 to 27 and distances 501 to 899, rule 2 at 21 to 35
    // and 301 to 699; both where these overlap.
    EXPECT_EQ(levels, 2 * 15 * 399 - 7 * 199) << m.name;
  }
}

TEST(CrispTable, AFailedWriteIsReported) {
  std::istringstream in;
  test_support::FullDevice device(100000);
  std::ostream out(&device);
  std::ostringstream err;
  EXPECT_EQ(console::run_crisp_table({in, out, err}, fuzzy::CrispMethod::centroid),
            console::exit_fault);
  EXPECT_EQ(err.str(), "fuzzy_brake: cannot write standard output: No space left on device\n");
}

} // namespace
