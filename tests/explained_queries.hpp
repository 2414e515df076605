// The queries of tests/explained_queries.txt (or of tests/exact_queries.txt,
// which has the same form), for the C++ tests.
#pragma once

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "printable.hpp"

namespace test_support {

struct ExplainedQuery {
  std::string typed;   // the three values, separated by blanks
  std::string written; // every line written after the prompts, each with its line end
};

inline std::ostream &operator<<(std::ostream &out, const ExplainedQuery &query) {
  return out << printable(query.typed);
}

// Every block in the file; an unreadable or empty file gives one query that
// cannot pass, so that a lost file fails rather than running no case.
inline std::vector<ExplainedQuery>
explained_queries(const std::string &path = FUZZY_BRAKE_EXPLAINED_QUERIES) {
  std::vector<ExplainedQuery> queries;
  std::ifstream file(path);
  bool in_block = false;
  for (std::string line; std::getline(file, line);) {
    if (line.starts_with("#")) {
      continue;
    }
    if (line.empty()) {
      in_block = false;
    } else if (!in_block) {
      queries.push_back({line, ""});
      in_block = true;
    } else {
      queries.back().written += line + "\n";
    }
  }
  if (queries.empty()) {
    queries.push_back({"no queries in " + path, "?"});
  }
  return queries;
}

} // namespace test_support
