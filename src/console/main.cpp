// fuzzy_brake: evaluates the two-rule braking model for queries typed on the console.
#include <cstdio>
#include <iostream>
#include <span>

#include "console/program.hpp"

int main(int argc, char **argv) {
  // argv[0] is the program's name, when there is one at all.
  const std::span<const char *const> arguments(argv, static_cast<std::size_t>(argc));
  return console::run_program(arguments.empty() ? arguments : arguments.subspan(1),
                              {std::cin, std::cout, std::cerr, stdin, stdout});
}
