// The known queries of tests/known_queries.txt, for the C++ tests.
#pragma once

#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "printable.hpp"

namespace test_support {

struct KnownQuery {
  std::string typed;                  // the three values, separated by blanks
  std::optional<std::string> printed; // after "Total_Mui = "; nullopt: no point matches
};

inline std::ostream &operator<<(std::ostream &out, const KnownQuery &query) {
  return out << printable(query.typed);
}

// Every query in the file; an unreadable or empty file gives one query that
// cannot pass, so that a lost file fails rather than running no case.
inline std::vector<KnownQuery> known_queries() {
  std::vector<KnownQuery> queries;
  std::ifstream file(FUZZY_BRAKE_KNOWN_QUERIES);
  std::string line;
  while (std::getline(file, line)) {
    const std::size_t tab = line.find('\t');
    if (line.empty() || line.front() == '#' || tab == std::string::npos) {
      continue;
    }
    const std::string printed = line.substr(tab + 1);
    queries.push_back(
        {line.substr(0, tab), printed == "-" ? std::nullopt : std::optional<std::string>(printed)});
  }
  if (queries.empty()) {
    queries.push_back({"no known queries in " FUZZY_BRAKE_KNOWN_QUERIES, "?"});
  }
  return queries;
}

} // namespace test_support
