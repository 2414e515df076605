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
#include "fuzzy/rules/fcl_reader.hpp"

namespace console {
namespace {

void report_error(const ConsoleStreams &streams, std::string_view file,
                  const fuzzy::RuleFileError &error) {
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

fuzzy::Defuzzifier as_defuzzifier(fuzzy::CrispMethod method) noexcept {
  switch (method) {
  case fuzzy::CrispMethod::centroid:
    return fuzzy::Defuzzifier::cog;
  case fuzzy::CrispMethod::bisector:
    return fuzzy::Defuzzifier::coa;
  case fuzzy::CrispMethod::mom:
    return fuzzy::Defuzzifier::mm;
  case fuzzy::CrispMethod::som:
    return fuzzy::Defuzzifier::lm;
  case fuzzy::CrispMethod::lom:
    return fuzzy::Defuzzifier::rm;
  }
  return fuzzy::Defuzzifier::cog;
}

RuleMethods methods_asked(const CommandLine &command_line) {
  if (command_line.all_methods) {
    return {{fuzzy::Defuzzifier::cog, fuzzy::Defuzzifier::coa, fuzzy::Defuzzifier::mm,
             fuzzy::Defuzzifier::lm, fuzzy::Defuzzifier::rm},
            true};
  }
  if (command_line.singletons) {
    return {{fuzzy::Defuzzifier::cogs}, false};
  }
  if (command_line.method_named) {
    return {{as_defuzzifier(command_line.method)}, false};
  }
  return {{std::nullopt}, false};
}

// A method asked for that an output cannot take: COGS of point lists, an
// area of singletons. The message, or none.
std::optional<std::string> unfit_method(const fuzzy::Controller &controller,
                                        const RuleMethods &asked, bool all) {
  for (const fuzzy::ControllerOutput &o : controller.outputs) {
    const bool singletons = o.method == fuzzy::Defuzzifier::cogs;
    for (const std::optional<fuzzy::Defuzzifier> &m : asked.methods) {
      if (!m) {
        continue;
      }
      const bool area = *m == fuzzy::Defuzzifier::cog || *m == fuzzy::Defuzzifier::coa;
      if (*m == fuzzy::Defuzzifier::cogs && !singletons) {
        return "--crisp=cogs takes singletons, and the output '" + o.variable.name +
               "' has point lists";
      }
      if (singletons && area && !all) {
        return "--crisp=" + std::string(defuzzifier_name(*m)) + " takes an area, and the output '" +
               o.variable.name + "' is of singletons (METHOD : COGS)";
      }
    }
  }
  return std::nullopt;
}

} // namespace

int run_rule_file(const ConsoleStreams &streams, const CommandLine &command_line) {
  const std::string path(command_line.rules_file);
  fuzzy::RuleFileReading reading = fuzzy::read_rule_file(path);
  if (!reading.errors.empty()) {
    for (const fuzzy::RuleFileError &error : reading.errors) {
      report_error(streams, command_line.rules_file, error);
    }
    if (reading.errors.size() >= fuzzy::most_reported_errors) {
      report_error(
          streams, command_line.rules_file,
          {0, 0, "stopped after " + std::to_string(fuzzy::most_reported_errors) + " errors"});
    }
    return exit_usage;
  }
  if (command_line.check) {
    write_rules_summary(streams.out, reading.controller);
    streams.out.flush();
    return output_intact(streams, 0) ? exit_done : exit_fault;
  }
  LoadedRules rules = load_rules(std::move(reading.controller));
  const RuleMethods asked = methods_asked(command_line);
  if (command_line.crisp) {
    if (const std::optional<std::string> why =
            unfit_method(rules.controller, asked, command_line.all_methods)) {
      report(streams, *why);
      return exit_usage;
    }
  }
  const RuleMethods *crisp = command_line.crisp ? &asked : nullptr;
  if (command_line.request == Request::csv) {
    return run_rules_csv(rules, crisp, command_line.full_precision, streams);
  }
  return run_rules_session(rules, crisp,
                           command_line.explained ? Detail::explained : Detail::degree, streams);
}

} // namespace console
