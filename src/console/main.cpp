// fuzzy_brake: evaluates the two-rule braking model for queries typed on the console.
#include <cstdio>
#include <iostream>

#include "console/query_loop.hpp"

int main() { return console::run_query_loop({std::cin, std::cout, std::cerr, stdin}); }
