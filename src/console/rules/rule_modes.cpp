/*
 * Takes one request for a rule file from reading to exit status. Errors in the file end the run; a
 * check request writes the summary and stops there. Otherwise the rules are loaded, a single asked
 * method is tried against the outputs, and the line mode or the session takes over. Both modes
 * borrow the rules and methods held here.
 */
#include "console/rules/rule_modes.hpp"

#include <optional>
#include <ostream>
#include <string>

#include "console/exit_status.hpp"
#include "console/output/diagnostic.hpp"
#include "console/rules/loaded_rules.hpp"
#include "console/rules/rules_csv.hpp"
#include "console/rules/rules_session.hpp"
#include "console/rules/rules_summary.hpp"

namespace console {
namespace {

void report_error(const ConsoleStreams &streams, std::string_view file,
                  const fuzzy_brake::RuleBaseError &error) {
  Diagnostic line = start_diagnostic();
  append(line, file);
  append(line, ":");
  if (error.line > 0) {
    append_number(line, error.line);
    append(line, ":");
    append_number(line, error.column);
    append(line, ":");
  }
  append(line, " ");
  append(line, error.message);
  write_diagnostic(streams.err, line);
}

// A method asked for that an output cannot take: COGS of point lists, an
// area of singletons. The message, or none.
std::optional<std::string> unfit_method(const LoadedRules &rules, const RuleMethods &asked) {
  // With several methods asked for, an output simply goes without the ones it cannot take, so a
  // misfit is no error.
  if (asked.named_each) {
    return std::nullopt;
  }
  for (const fuzzy_brake::RuleBaseOutput &o : rules.output_variables) {
    for (const std::optional<fuzzy_brake::RuleMethod> &m : asked.methods) {
      if (!m || takes_method(o, m)) {
        continue;
      }
      if (*m == fuzzy_brake::RuleMethod::cogs) {
        return "--crisp=cogs takes singletons, and the output '" + o.variable.name +
               "' has point lists";
      }
      return "--crisp=" + std::string(method_name(*m)) + " takes an area, and the output '" +
             o.variable.name + "' is of singletons (METHOD : COGS)";
    }
  }
  return std::nullopt;
}

} // namespace

int run_rule_file(const ConsoleStreams &streams, const RulesRequest &request) {
  const std::string path(request.file);
  fuzzy_brake::RuleBaseReading reading = fuzzy_brake::read_rule_base_file(path);
  if (reading.rule_base == nullptr) {
    for (const fuzzy_brake::RuleBaseError &error : reading.errors) {
      report_error(streams, request.file, error);
    }
    // A null rule base with no error listed is taken as refused memory, which has its own exit
    // status.
    if (reading.errors.empty()) {
      report(streams, "out of memory reading " + path);
      return exit_no_memory;
    }
    // A full list means reading was cut short, and a last line at position 0 says so.
    if (reading.errors.size() >= fuzzy_brake::most_rule_base_errors) {
      report_error(
          streams, request.file,
          {0, 0,
           "stopped after " + std::to_string(fuzzy_brake::most_rule_base_errors) + " errors"});
    }
    return exit_usage;
  }
  if (request.check) {
    write_rules_summary(streams.out, *reading.rule_base);
    streams.out.flush();
    return output_intact(streams, 0) ? exit_done : exit_fault;
  }
  // The rule base is moved out here, so `reading` no longer holds it below this line.
  LoadedRules rules = load_rules(std::move(reading.rule_base));
  if (rules.rule_base == nullptr) {
    report(streams, "out of memory for the rule base of " + path);
    return exit_no_memory;
  }
  if (request.crisp) {
    if (const std::optional<std::string> why = unfit_method(rules, request.methods)) {
      report(streams, *why);
      return exit_usage;
    }
  }
  // Null asks for degrees; otherwise this points into the request, which outlives the run.
  const RuleMethods *crisp = request.crisp ? &request.methods : nullptr;
  if (request.csv) {
    return run_rules_csv(rules, crisp, request.full_precision, streams);
  }
  return run_rules_session(rules, crisp, request.detail, streams);
}

} // namespace console
