/*
 * Runs a question-and-answer loop over a rule base: it prompts for the values one by one, answers,
 * and starts again until after_cycle turns a cycle's end into an exit status. read_values puts the
 * numbers in rules.inputs and the session's output_values, and run_cycle hands them to one of the
 * two answer functions. Both of those need evaluate_strengths to run first, and both flush the
 * answer before any explanation is written.
 */
#include "console/rules/rules_session.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/exit_status.hpp"
#include "console/input/number_token.hpp"
#include "console/input/token_reader.hpp"
#include "console/modes/cycle_end.hpp"
#include "console/output/diagnostic.hpp"
#include "console/output/rejected_value.hpp"
#include "console/rules/rules_explanation.hpp"

namespace console {
namespace {

struct RulesSession {
  LoadedRules &rules;
  const RuleMethods *crisp;
  Detail detail;
  const ConsoleStreams &streams;
  std::streambuf &input;
  std::vector<std::string> prompts; // "Input speed: ", for each value asked
  // Holds one slot per output before the first cycle, since read_values writes by index and does
  // not grow it.
  std::vector<double> output_values;
  TokenBuffer token{};
  int read_error = 0;
};

// Copies errno before any other call can change it. Callers set errno to 0 before they read, so an
// older number is not reported as this failure. Without an in_file there is no stream to ask, and
// the result is false.
bool input_failed(RulesSession &s) noexcept {
  const int error_number = errno;
  if (s.streams.in_file == nullptr || std::ferror(s.streams.in_file) == 0) {
    return false;
  }
  s.read_error = error_number;
  return true;
}

// Takes the index of a prompt, which counts through the inputs and then the outputs: with 2
// inputs, index 2 is output 0.
std::string_view value_name(const RulesSession &s, std::size_t i) {
  const LoadedRules &r = s.rules;
  return i < r.input_variables.size()
             ? r.input_variables[i].name
             : r.output_variables[i - r.input_variables.size()].variable.name;
}

CycleEnd read_values(RulesSession &s) {
  for (std::size_t i = 0; i < s.prompts.size(); ++i) {
    if (!write_out(s.streams, s.prompts[i])) {
      return CycleEnd::write_failed;
    }
    errno = 0;
    const bool got = read_token(s.input, s.token);
    // Comes before the test of `got`, so that a failed read is not taken for the end of the input,
    // nor a token it cut short for a number.
    if (input_failed(s)) {
      return CycleEnd::read_failed;
    }
    if (!got) {
      // Input that ends at the first prompt ends between queries; at a later prompt it leaves a
      // query half given.
      return i == 0 ? CycleEnd::input_ended : CycleEnd::input_ended_within_query;
    }
    const ParsedNumber parsed = parse_number(token_text(s.token));
    if (parsed.reading != Reading::number) {
      Diagnostic line = start_diagnostic();
      append_rejected_value(line, value_name(s, i), token_text(s.token), parsed.reading);
      write_diagnostic(s.streams.err, line);
      // The rest of the line goes too, so that after "abc 5 7" the 5 and 7 do not answer the next
      // cycle's prompts.
      errno = 0;
      discard_rest_of_line(s.input);
      return input_failed(s) ? CycleEnd::read_failed : CycleEnd::rejected;
    }
    // With 2 inputs, i = 1 fills inputs[1] and i = 3 fills output_values[1].
    const std::size_t inputs = s.rules.inputs.size();
    (i < inputs ? s.rules.inputs[i] : s.output_values[i - inputs]) = parsed.value;
  }
  return CycleEnd::values_read;
}

CycleEnd run_cycle(RulesSession &s) {
  const CycleEnd read = read_values(s);
  if (read != CycleEnd::values_read) {
    return read;
  }
  errno = 0;
  const bool answered =
      s.crisp != nullptr ? answer_rule_values(s.rules, *s.crisp, s.streams.out, s.detail)
                         : answer_rule_degrees(s.rules, s.output_values, s.streams.out, s.detail);
  // The output is checked before `answered`, so a failed write is reported even where memory was
  // refused as well.
  if (!output_intact(s.streams, errno)) {
    return CycleEnd::write_failed;
  }
  return answered ? CycleEnd::values_read : CycleEnd::memory_refused;
}

} // namespace

bool answer_rule_degrees(LoadedRules &rules, std::span<const double> output_values,
                         std::ostream &out, Detail detail) {
  bool inside = evaluate_strengths(rules);
  for (std::size_t o = 0; o < rules.output_variables.size() && inside; ++o) {
    inside = fuzzy_brake::rule_base_accepts(rules.output_variables[o].variable, output_values[o]);
  }
  // A value out of range is no failure: the result is still true, and without an explanation
  // nothing is printed.
  if (!inside) {
    if (detail == Detail::explained) {
      write_rules_outside(out, rules, output_values);
    }
    return true;
  }
  const std::size_t outputs = rules.output_variables.size();
  // Every degree is worked out before the first is printed, so memory refused for a later output
  // leaves no partial answer.
  for (std::size_t o = 0; o < outputs; ++o) {
    rules.outputs[o] = fuzzy_brake::output_set_degree(*rules.rule_base, *rules.workspace, o,
                                                      rules.strengths, output_values[o]);
    // The values are accepted: only refused memory leaves a degree NaN.
    if (std::isnan(rules.outputs[o])) {
      return false;
    }
  }
  for (std::size_t o = 0; o < outputs; ++o) {
    out << "Total_Mui";
    if (outputs > 1) {
      out << " (" << rules.output_variables[o].variable.name << ')';
    }
    out << " = " << rules.outputs[o] << '\n';
  }
  out.flush();
  if (may_explain(out, detail)) {
    write_rules_reasoning(out, rules);
    for (std::size_t o = 0; o < outputs; ++o) {
      write_output_degree(out, rules, o, output_values[o], rules.outputs[o]);
    }
    out.flush();
  }
  return true;
}

bool answer_rule_values(LoadedRules &rules, const RuleMethods &crisp, std::ostream &out,
                        Detail detail) {
  if (!evaluate_strengths(rules)) {
    if (detail == Detail::explained) {
      write_rules_outside(out, rules, {});
    }
    return true;
  }
  const std::size_t outputs = rules.output_variables.size();
  std::vector<std::optional<double>> &values = rules.crisp_values;
  // One row per output, one column per method: with 3 methods, output 1's method 2 is at 1 * 3 + 2
  // = 5. The explanation below takes its rows by the same rule.
  values.resize(crisp.methods.size() * outputs);
  for (std::size_t o = 0; o < outputs; ++o) {
    const fuzzy_brake::RuleBaseOutput &output = rules.output_variables[o];
    for (std::size_t m = 0; m < crisp.methods.size(); ++m) {
      std::optional<double> &value = values[o * crisp.methods.size() + m];
      // The vector lives in `rules` and resize keeps what an earlier answer left, so a method
      // skipped below would otherwise show an old value.
      value.reset();
      if (!takes_method(output, crisp.methods[m])) {
        continue;
      }
      if (!crisp_value(rules, o, crisp.methods[m], value)) {
        return false;
      }
      // An empty value after a successful call means the output has no value here; its line is
      // left out, and the explanation gives the reason.
      if (!value) {
        continue;
      }
      out << output.variable.name;
      if (crisp.named_each) {
        // An empty method stands for the output's own.
        out << " (" << method_name(crisp.methods[m].value_or(output.method)) << ')';
      }
      out << " = " << *value << '\n';
    }
  }
  out.flush();
  if (may_explain(out, detail)) {
    write_rules_reasoning(out, rules);
    for (std::size_t o = 0; o < outputs; ++o) {
      if (!write_crisp_reasoning(out, rules, o, crisp.methods,
                                 std::span<const std::optional<double>>(values).subspan(
                                     o * crisp.methods.size(), crisp.methods.size()))) {
        return false;
      }
    }
    out.flush();
  }
  return true;
}

int run_rules_session(LoadedRules &rules, const RuleMethods *crisp, Detail detail,
                      const ConsoleStreams &streams) {
  std::streambuf *input = streams.in.rdbuf();
  // Tested before the session is built, because RulesSession holds the buffer by reference.
  if (input == nullptr) {
    report(streams, "cannot read standard input: ", error_text(EBADF));
    return exit_fault;
  }
  RulesSession s{rules, crisp, detail, streams, *input, {}, {}};
  for (const fuzzy_brake::RuleBaseVariable &v : rules.input_variables) {
    s.prompts.push_back("Input " + v.name + ": ");
  }
  // The outputs' prompts must follow the inputs', since read_values and value_name tell them apart
  // by index alone. A crisp session asks for the inputs only.
  if (crisp == nullptr) {
    for (const fuzzy_brake::RuleBaseOutput &o : rules.output_variables) {
      s.prompts.push_back("Input " + o.variable.name + ": ");
    }
  }
  s.output_values.assign(rules.output_variables.size(), 0.0);
  bool any_rejected = false;
  for (;;) {
    const CycleEnd end = run_cycle(s);
    if (const std::optional<int> status = after_cycle(streams, end, any_rejected, s.read_error)) {
      return *status;
    }
  }
}

} // namespace console
