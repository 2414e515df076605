// A GoogleTest fixture whose tests share one set of rule tables, built once
// for each suite, since building them takes a moment.
#pragma once

#include <gtest/gtest.h>

#include "fuzzy/rule_tables.hpp"

namespace test_support {

class TablesTest : public testing::Test {
protected:
  static void SetUpTestSuite() {
    tables = new fuzzy::RuleTables(fuzzy::build_rule_tables().value());
  }
  static void TearDownTestSuite() {
    delete tables;
    tables = nullptr;
  }
  static inline fuzzy::RuleTables *tables = nullptr;
};

} // namespace test_support
