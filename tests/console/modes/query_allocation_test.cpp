// A query cycle, and a line of --csv, must not touch the heap: count every
// allocation the process makes.
#include "console/modes/csv_queries.hpp"
#include "console/modes/query_loop.hpp"

#include <gtest/gtest.h>

#include "counted_allocations.hpp"
#include "null_stream.hpp"

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>

namespace {

long allocations_for(fuzzy::RuleTables &tables, const std::string &query, int cycles) {
  return test_support::allocations_for(query, cycles, [&](const console::ConsoleStreams &streams) {
    console::run_queries(tables, streams);
  });
}

TEST(QueryCycle, AllocatesNothing) {
  fuzzy::RuleTables tables = fuzzy::build_rule_tables().value();
  // A cycle that prints a result, and one that rejects a value and discards its line.
  for (const char *query : {"24 600 4\n", "abc 600 4\n"}) {
    const long one = allocations_for(tables, query, 1);
    EXPECT_EQ(allocations_for(tables, query, 1000), one) << query;
  }
}

long csv_allocations_for(const fuzzy::RuleTables *tables, const std::string &line, int count) {
  return test_support::allocations_for(line, count, [&](const console::ConsoleStreams &streams) {
    console::answer_csv_lines(tables, streams);
  });
}

TEST(CsvLine, AllocatesNothing) {
  fuzzy::RuleTables tables = fuzzy::build_rule_tables().value();
  fuzzy::aggregate_total_mui(tables);
  // An answer, a value off the grid, a rejected value, too many fields and an
  // overlong value, each through the tables and exactly.
  for (const std::string &line :
       {std::string("24.5,600,4\n"), std::string("41 700 4\r\n"), std::string("abc,1,1\n"),
        std::string("1,2,3,4,5\n"), std::string(2000, '9') + "\n"}) {
    for (const fuzzy::RuleTables *used :
         std::array<const fuzzy::RuleTables *, 2>{&tables, nullptr}) {
      const long one = csv_allocations_for(used, line, 1);
      EXPECT_EQ(csv_allocations_for(used, line, 1000), one) << line.substr(0, 20);
    }
  }
}

// A crisp level, in a session and in the line mode: a level, no rule firing,
// a value outside its range, with and without an explanation.
TEST(CrispQuery, AllocatesNothing) {
  for (const std::string &line : {std::string("22 650\n"), std::string("5 650\n"),
                                  std::string("41 700\n"), std::string("abc 1\n")}) {
    for (const console::Detail detail : {console::Detail::degree, console::Detail::explained}) {
      const auto run = [&](const console::ConsoleStreams &streams) {
        console::run_crisp_queries(streams, fuzzy::CrispMethod::bisector, detail);
      };
      EXPECT_EQ(test_support::allocations_for(line, 1000, run),
                test_support::allocations_for(line, 1, run))
          << line;
    }
    std::string csv = line;
    csv[csv.find(' ')] = ',';
    const auto run = [&](const console::ConsoleStreams &streams) {
      console::run_crisp_csv_queries(streams, fuzzy::CrispMethod::centroid);
    };
    EXPECT_EQ(test_support::allocations_for(csv, 1000, run),
              test_support::allocations_for(csv, 1, run))
        << csv;
  }
}

} // namespace
