// The baseline of the Python module's benchmark: the same points through the
// C++ library in a plain loop, in a process of its own. Reads the points as
// three float64 arrays from a file (as the benchmark wrote them), runs the
// loop `repeats` times and prints the fastest run's nanoseconds.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include "fuzzy_brake/fuzzy_brake.hpp"
#include "fuzzy_brake/rule_base.hpp"

namespace {

std::vector<double> read_points(const char *path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  const auto bytes = static_cast<std::size_t>(file.tellg());
  std::vector<double> points(bytes / sizeof(double));
  file.seekg(0);
  file.read(reinterpret_cast<char *>(points.data()), static_cast<std::streamsize>(bytes));
  if (!file || points.size() % 3 != 0) {
    std::fprintf(stderr, "library_loop: cannot read %s\n", path);
    std::exit(1);
  }
  return points;
}

struct Loop {
  std::string_view mode;
  std::size_t count;
  const double *speed;
  const double *distance;
  const double *brake;
  const fuzzy_brake::GridTables *tables;
  const fuzzy_brake::RuleBase *rule_base;
  fuzzy_brake::RuleBaseWorkspace *workspace;
};

// The timed work: every point through the library, the way `mode` names.
void run_loop(const Loop &l, std::vector<double> &result) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  if (l.mode == "rules") {
    for (std::size_t i = 0; i < l.count; ++i) {
      const std::array<double, 2> inputs{l.speed[i], l.distance[i]};
      fuzzy_brake::rule_base_crisp(*l.rule_base, *l.workspace, inputs,
                                   std::span<double>(&result[i], 1));
    }
  } else if (l.mode == "centroid") {
    for (std::size_t i = 0; i < l.count; ++i) {
      result[i] = fuzzy_brake::brake_level(l.speed[i], l.distance[i]).value_or(nan);
    }
  } else if (l.mode == "exact") {
    for (std::size_t i = 0; i < l.count; ++i) {
      result[i] = fuzzy_brake::total_mui(l.speed[i], l.distance[i], l.brake[i]).value_or(nan);
    }
  } else {
    for (std::size_t i = 0; i < l.count; ++i) {
      result[i] = fuzzy_brake::grid_total_mui(*l.tables, l.speed[i], l.distance[i], l.brake[i])
                      .value_or(nan);
    }
  }
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr,
                 "usage: library_loop POINTS exact|grid|centroid|rules REPEATS [RULE_FILE]\n");
    return 2;
  }
  const std::vector<double> points = read_points(argv[1]);
  const std::string_view mode = argv[2];
  const int repeats = std::atoi(argv[3]);
  const std::size_t count = points.size() / 3;
  const double *speed = points.data();
  const double *distance = speed + count;
  const double *brake = distance + count;
  const fuzzy_brake::GridTablesPtr tables = fuzzy_brake::build_grid_tables();
  if (!tables) {
    return 1;
  }
  std::vector<double> out(count);
  // With a rule file: the rule base read from it, evaluated into a caller's buffer.
  const fuzzy_brake::RuleBasePtr rule_base =
      argc == 5 ? fuzzy_brake::read_rule_base_file(argv[4]).rule_base : nullptr;
  const fuzzy_brake::RuleBaseWorkspacePtr workspace =
      rule_base ? fuzzy_brake::make_workspace(*rule_base) : nullptr;
  if (mode == "rules" && !workspace) {
    std::fprintf(stderr, "library_loop: cannot read the rule file\n");
    return 1;
  }
  const Loop loop{mode,  count,        speed,           distance,
                  brake, tables.get(), rule_base.get(), workspace.get()};
  auto fastest = std::chrono::nanoseconds::max();
  double sum = 0;
  for (int r = 0; r < repeats; ++r) {
    // The result array is made anew each time, as the module makes one per call.
    std::vector<double> result(count);
    const auto start = std::chrono::steady_clock::now();
    run_loop(loop, result);
    const auto took = std::chrono::steady_clock::now() - start;
    fastest = std::min(fastest, std::chrono::duration_cast<std::chrono::nanoseconds>(took));
    for (const double v : result) {
      sum += std::isnan(v) ? 0 : v; // keeps the loop's results alive
    }
  }
  std::printf("%lld %.17g\n", static_cast<long long>(fastest.count()), sum);
  return 0;
}
