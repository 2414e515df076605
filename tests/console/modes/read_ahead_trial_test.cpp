#include "console/modes/read_ahead_trial.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using fuzzy::ReadAhead;
using std::chrono::microseconds;

struct TrialCase {
  const char *name;
  std::vector<long> ahead; // each query's time that way, in µs, in turn with the other
  std::vector<long> none;
  ReadAhead kept;
};

std::ostream &operator<<(std::ostream &out, const TrialCase &c) { return out << c.name; }

class ReadAheadTrialTest : public testing::TestWithParam<TrialCase> {};

// The first queries go each way in turn; then the way of the fastest query
// is kept for good.
TEST_P(ReadAheadTrialTest, TriesBothWaysInTurnThenKeepsTheFaster) {
  console::ReadAheadTrial trial;
  for (std::size_t i = 0; i < GetParam().ahead.size(); ++i) {
    ASSERT_TRUE(console::is_deciding(trial));
    ASSERT_EQ(console::next_read_ahead(trial), ReadAhead::ahead);
    console::note_query_time(trial, ReadAhead::ahead, microseconds(GetParam().ahead[i]));
    ASSERT_EQ(console::next_read_ahead(trial), ReadAhead::none);
    console::note_query_time(trial, ReadAhead::none, microseconds(GetParam().none[i]));
  }
  EXPECT_FALSE(console::is_deciding(trial));
  for (int later = 0; later < 3; ++later) {
    EXPECT_EQ(console::next_read_ahead(trial), GetParam().kept);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Trials, ReadAheadTrialTest,
    testing::Values(
        TrialCase{"none faster", {3100, 3000, 3050}, {2800, 2900, 2850}, ReadAhead::none},
        TrialCase{"ahead faster", {2400, 2500, 2450}, {3000, 2900, 3100}, ReadAhead::ahead},
        // One slow query each way does not decide: the fastest does.
        TrialCase{"one slow query", {9000, 2500, 2600}, {2700, 2800, 2650}, ReadAhead::ahead},
        TrialCase{"as fast", {2500, 2600, 2700}, {2600, 2500, 2800}, ReadAhead::ahead}));

} // namespace
