#include "console/modes/query_loop.hpp"

#include <gtest/gtest.h>

#include "explained_queries.hpp"
#include "held_output.hpp"

#include <sstream>
#include <string>

#include "console/exit_status.hpp"
#include "console/explaining/crisp_explanation.hpp"
#include "fuzzy/crisp_level.hpp"

namespace {

const std::string prompts = "Input speed: Input distance: ";
const std::string closing = "Input speed: \n";

struct Session {
  std::string out;
  std::string err;
  int status;
};

Session run(const std::string &input, fuzzy::CrispMethod method, console::Detail detail) {
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  const int status = console::run_crisp_queries({in, out, err}, method, detail);
  return {out.str(), err.str(), status};
}

// A block's first word names the method; the speed and distance follow.
struct CrispQuery {
  fuzzy::CrispMethod method;
  std::string typed;
};

CrispQuery crisp_query(const std::string &typed) {
  const std::string name = typed.substr(0, typed.find(' '));
  for (const fuzzy::CrispMethodName &m : fuzzy::crisp_methods) {
    if (m.name == name) {
      return {m.method, typed.substr(name.size() + 1)};
    }
  }
  ADD_FAILURE() << "no method in " << typed;
  return {fuzzy::CrispMethod::centroid, typed};
}

class CrispQueryTest : public testing::TestWithParam<test_support::ExplainedQuery> {};

// The level, then the strengths, the corners, the method's arithmetic and the
// plot; or the line that says why there is no level.
TEST_P(CrispQueryTest, ExplainsEachLevel) {
  const CrispQuery q = crisp_query(GetParam().typed);
  const Session session = run(q.typed + "\n", q.method, console::Detail::explained);
  EXPECT_EQ(session.out, prompts + GetParam().written + "\n" + closing);
  EXPECT_EQ(session.err, "");
  EXPECT_EQ(session.status, console::exit_all_read);
}

TEST_P(CrispQueryTest, WritesOnlyTheLevelUnexplained) {
  const CrispQuery q = crisp_query(GetParam().typed);
  const std::string &written = GetParam().written;
  const std::string result = written.substr(0, written.find('\n') + 1);
  const std::string plain = result.starts_with("Brake = ") ? result : "";
  EXPECT_EQ(run(q.typed + "\n", q.method, console::Detail::degree).out,
            prompts + plain + "\n" + closing);
}

INSTANTIATE_TEST_SUITE_P(
    Queries, CrispQueryTest,
    testing::ValuesIn(test_support::explained_queries(FUZZY_BRAKE_CRISP_QUERIES)));

// The level reaches the screen before its explanation is composed, and the
// explanation whole before the next prompt.
TEST(CrispQuery, TheLevelIsFlushedAndThenItsExplanation) {
  test_support::HeldOutput screen;
  std::ostream out(&screen);
  console::answer_crisp_query(22, 650, fuzzy::CrispMethod::centroid, out);
  EXPECT_EQ(screen.shown, "Brake = 4.12745\n");
  console::answer_crisp_query(24, 600, fuzzy::CrispMethod::som, out, console::Detail::explained);
  EXPECT_TRUE(screen.shown.starts_with("Brake = 4.12745\nBrake = 4\n  at speed 24"));
  EXPECT_TRUE(screen.shown.ends_with("^ som 4\n")) << screen.shown;
}

// Each column is B at its brake level: '#' up to the rows its height reaches,
// the top row at B's maximum, the marker under the level's own column.
TEST(CrispQuery, ThePlotDrawsTheSetToScale) {
  std::ostringstream out;
  const fuzzy::CombinedSet set = fuzzy::combine_strengths(1, 0.5);
  console::write_set_plot(out, set, fuzzy::CrispMethod::lom, 10);
  std::istringstream lines(out.str());
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) {
    rows.push_back(line);
  }
  ASSERT_EQ(rows.size(), 11U);
  EXPECT_EQ(rows[0], "  1 |                    #");
  // The bottom row, at 1/16: from 2.2 to 6.6, where B is 1/10 at each end.
  EXPECT_EQ(rows[7], "    |" + std::string(11, ' ') + std::string(23, '#'));
  EXPECT_EQ(rows[8], "  0 +" + std::string(51, '-'));
  EXPECT_EQ(rows[9], "     0    1    2    3    4    5    6    7    8    9    10");
  EXPECT_EQ(rows[10], "     " + std::string(50, ' ') + "^ lom 10");
}

} // namespace
