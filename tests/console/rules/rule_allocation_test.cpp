// A rule file's queries, in a session and as lines of --csv, must not touch
// the heap once the file is read: count every allocation the process makes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>

#include "console/rules/loaded_rules.hpp"
#include "console/rules/rules_csv.hpp"
#include "console/rules/rules_session.hpp"
#include "counted_allocations.hpp"
#include "null_stream.hpp"

namespace {

console::LoadedRules loaded(const char *name) {
  fuzzy_brake::RuleBaseReading reading =
      fuzzy_brake::read_rule_base_file(std::string(FUZZY_BRAKE_EXAMPLES) + "/" + name);
  EXPECT_TRUE(reading.errors.empty());
  return console::load_rules(std::move(reading.rule_base));
}

struct Case {
  const char *file;
  const char *inputs;  // a crisp query
  const char *outputs; // and each output's value, for a query of degrees
};

// Each query as the first and as the thousandth: the same allocations.
TEST(RuleFileQueries, AllocateNothing) {
  const console::RuleMethods own{{std::nullopt}, false};
  using fuzzy_brake::RuleMethod;
  const console::RuleMethods all{{RuleMethod::centroid, RuleMethod::bisector, RuleMethod::mom,
                                  RuleMethod::som, RuleMethod::lom, RuleMethod::cogs},
                                 true};
  for (const Case &c : {Case{"braking.fcl", "22 650", " 4.5"}, Case{"tipper.fcl", "3 8", " 15"},
                        Case{"climate.fcl", "0 20", " 3 5"}, Case{"dosing.fcl", "6 8", " 50"}}) {
    console::LoadedRules rules = loaded(c.file);
    const auto session = [&](const console::RuleMethods *crisp) {
      return [&rules, crisp](const console::ConsoleStreams &streams) {
        console::run_rules_session(rules, crisp, console::Detail::degree, streams);
      };
    };
    const auto csv = [&](const console::RuleMethods *crisp) {
      return [&rules, crisp](const console::ConsoleStreams &streams) {
        console::run_rules_csv(rules, crisp, false, streams);
      };
    };
    for (const console::RuleMethods *crisp :
         {static_cast<const console::RuleMethods *>(nullptr), &own, &all}) {
      const std::string line = std::string(c.inputs) + (crisp == nullptr ? c.outputs : "") + "\n";
      (void)test_support::allocations_for(line, 1,
                                          session(crisp)); // what is made at the first answer
      const long one = test_support::allocations_for(line, 1, session(crisp));
      EXPECT_EQ(test_support::allocations_for(line, 1000, session(crisp)), one) << c.file;
      const long one_row = test_support::allocations_for(line, 1, csv(crisp));
      EXPECT_EQ(test_support::allocations_for(line, 1000, csv(crisp)), one_row) << c.file;
      for (const char *bad : {"x 1 2 3 4\n", "x\n", "1 x 2 3 4\n"}) {
        const long rejected = test_support::allocations_for(bad, 1, csv(crisp));
        EXPECT_EQ(test_support::allocations_for(bad, 1000, csv(crisp)), rejected)
            << c.file << ' ' << bad;
      }
    }
  }
}

} // namespace
