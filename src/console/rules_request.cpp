/*
 * Translates the parsed command line into the request that the rule file's modes take, mapping
 * each method to the rule base's own enum.
 */
#include "console/rules_request.hpp"

#include <optional>

namespace console {
namespace {

fuzzy_brake::RuleMethod as_rule_method(fuzzy::CrispMethod method) noexcept {
  switch (method) {
  case fuzzy::CrispMethod::centroid:
    return fuzzy_brake::RuleMethod::centroid;
  case fuzzy::CrispMethod::bisector:
    return fuzzy_brake::RuleMethod::bisector;
  case fuzzy::CrispMethod::mom:
    return fuzzy_brake::RuleMethod::mom;
  case fuzzy::CrispMethod::som:
    return fuzzy_brake::RuleMethod::som;
  case fuzzy::CrispMethod::lom:
    return fuzzy_brake::RuleMethod::lom;
  }
  // Reached only by a value that is none of the enumerators; the switch has no default, so a
  // compiler can warn when a new method lacks a case.
  return fuzzy_brake::RuleMethod::centroid;
}

// The first option that applies wins: all methods, then singletons, then a named method. The flag
// beside the list makes each answer line name its method, which only a list of several needs.
RuleMethods methods_asked(const CommandLine &command_line) {
  using fuzzy_brake::RuleMethod;
  if (command_line.all_methods) {
    // Each output answers by those of them its terms take.
    return {{RuleMethod::centroid, RuleMethod::bisector, RuleMethod::mom, RuleMethod::som,
             RuleMethod::lom, RuleMethod::cogs},
            true};
  }
  if (command_line.singletons) {
    return {{RuleMethod::cogs}, false};
  }
  if (command_line.method_named) {
    return {{as_rule_method(command_line.method)}, false};
  }
  // The single empty entry asks each output for its own method.
  return {{std::nullopt}, false};
}

} // namespace

RulesRequest rules_request(const CommandLine &command_line) {
  return {.file = command_line.rules_file,
          .check = command_line.check,
          .csv = command_line.request == Request::csv,
          .crisp = command_line.crisp,
          .methods = methods_asked(command_line),
          .full_precision = command_line.full_precision,
          .detail = command_line.explained ? Detail::explained : Detail::degree};
}

} // namespace console
