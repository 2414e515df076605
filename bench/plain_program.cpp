// The whole program's work written as plain loops, for the benchmarks only:
// the tables of bench/plain_tables.hpp, then for every query read with scanf
// the two passes of bench/plain_passes.hpp and the same bytes written with
// printf, each prompt flushed before the read as the program must.
#include <cstdio>

#include "fuzzy/rule_tables.hpp"
#include "plain_passes.hpp"
#include "plain_tables.hpp"

namespace {

bool prompt_and_read(const char *prompt, double &value) {
  std::fputs(prompt, stdout);
  std::fflush(stdout);
  return std::scanf("%lf", &value) == 1;
}

} // namespace

int main() {
  fuzzy::RuleTables tables;
  if (!bench::build_plain_tables(tables)) {
    return 2;
  }
  for (;;) {
    double speed = 0;
    double distance = 0;
    double brake = 0;
    if (!prompt_and_read("Input speed: ", speed) ||
        !prompt_and_read("Input distance: ", distance) ||
        !prompt_and_read("Input brake: ", brake)) {
      std::puts("");
      return 0;
    }
    const double found = bench::plain_query(tables, speed, distance, brake);
    if (found >= 0) {
      std::printf("Total_Mui = %g\n", found);
      std::fflush(stdout);
    }
    std::puts("");
    std::fflush(stdout);
  }
}
