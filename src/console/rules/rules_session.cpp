#include "console/rules/rules_session.hpp"

#include <cerrno>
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
  std::vector<double> output_values;
  TokenBuffer token{};
  int read_error = 0;
};

bool input_failed(RulesSession &s) noexcept {
  const int error_number = errno;
  if (s.streams.in_file == nullptr || std::ferror(s.streams.in_file) == 0) {
    return false;
  }
  s.read_error = error_number;
  return true;
}

std::string_view value_name(const RulesSession &s, std::size_t i) {
  const fuzzy::Controller &c = s.rules.controller;
  return i < c.inputs.size() ? c.inputs[i].name : c.outputs[i - c.inputs.size()].variable.name;
}

CycleEnd read_values(RulesSession &s) {
  for (std::size_t i = 0; i < s.prompts.size(); ++i) {
    if (!write_out(s.streams, s.prompts[i])) {
      return CycleEnd::write_failed;
    }
    errno = 0;
    const bool got = read_token(s.input, s.token);
    if (input_failed(s)) {
      return CycleEnd::read_failed;
    }
    if (!got) {
      return i == 0 ? CycleEnd::input_ended : CycleEnd::input_ended_within_query;
    }
    const ParsedNumber parsed = parse_number(token_text(s.token));
    if (parsed.reading != Reading::number) {
      Diagnostic line = start_diagnostic();
      append_rejected_value(line, value_name(s, i), token_text(s.token), parsed.reading);
      write_diagnostic(s.streams.err, line);
      errno = 0;
      discard_rest_of_line(s.input);
      return input_failed(s) ? CycleEnd::read_failed : CycleEnd::rejected;
    }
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
  if (s.crisp != nullptr) {
    answer_rule_values(s.rules, *s.crisp, s.streams.out, s.detail);
  } else {
    answer_rule_degrees(s.rules, s.output_values, s.streams.out, s.detail);
  }
  return output_intact(s.streams, errno) ? CycleEnd::values_read : CycleEnd::write_failed;
}

} // namespace

void answer_rule_degrees(LoadedRules &rules, std::span<const double> output_values,
                         std::ostream &out, Detail detail) {
  const fuzzy::Controller &c = rules.controller;
  bool inside = evaluate_strengths(rules);
  for (std::size_t o = 0; o < c.outputs.size() && inside; ++o) {
    inside = fuzzy::within_variable(c.outputs[o].variable, output_values[o]);
  }
  if (!inside) {
    if (detail == Detail::explained) {
      write_rules_outside(out, rules, output_values);
    }
    return;
  }
  for (std::size_t o = 0; o < c.outputs.size(); ++o) {
    rules.outputs[o] = fuzzy::output_degree(c, o, rules.strengths, output_values[o], rules.scratch);
    out << "Total_Mui";
    if (c.outputs.size() > 1) {
      out << " (" << c.outputs[o].variable.name << ')';
    }
    out << " = " << rules.outputs[o] << '\n';
  }
  out.flush();
  if (may_explain(out, detail)) {
    write_rules_reasoning(out, rules);
    for (std::size_t o = 0; o < c.outputs.size(); ++o) {
      write_output_degree(out, rules, o, output_values[o], rules.outputs[o]);
    }
    out.flush();
  }
}

void answer_rule_values(LoadedRules &rules, const RuleMethods &crisp, std::ostream &out,
                        Detail detail) {
  const fuzzy::Controller &c = rules.controller;
  if (!evaluate_strengths(rules)) {
    if (detail == Detail::explained) {
      write_rules_outside(out, rules, {});
    }
    return;
  }
  std::vector<std::optional<double>> &values = rules.crisp_values;
  values.resize(crisp.methods.size() * c.outputs.size());
  for (std::size_t o = 0; o < c.outputs.size(); ++o) {
    for (std::size_t m = 0; m < crisp.methods.size(); ++m) {
      std::optional<double> &value = values[o * crisp.methods.size() + m];
      value = fuzzy::crisp_output(c, o, rules.strengths, crisp.methods[m], rules.scratch);
      if (!value) {
        continue;
      }
      out << c.outputs[o].variable.name;
      if (crisp.named_each) {
        out << " (" << defuzzifier_name(crisp.methods[m].value_or(c.outputs[o].method)) << ')';
      }
      out << " = " << *value << '\n';
    }
  }
  out.flush();
  if (may_explain(out, detail)) {
    write_rules_reasoning(out, rules);
    for (std::size_t o = 0; o < c.outputs.size(); ++o) {
      write_crisp_reasoning(out, rules, o, crisp.methods,
                            std::span<const std::optional<double>>(values).subspan(
                                o * crisp.methods.size(), crisp.methods.size()));
    }
    out.flush();
  }
}

int run_rules_session(LoadedRules &rules, const RuleMethods *crisp, Detail detail,
                      const ConsoleStreams &streams) {
  std::streambuf *input = streams.in.rdbuf();
  if (input == nullptr) {
    report(streams, "cannot read standard input: ", error_text(EBADF));
    return exit_fault;
  }
  RulesSession s{rules, crisp, detail, streams, *input, {}, {}};
  for (const fuzzy::ControllerVariable &v : rules.controller.inputs) {
    s.prompts.push_back("Input " + v.name + ": ");
  }
  if (crisp == nullptr) {
    for (const fuzzy::ControllerOutput &o : rules.controller.outputs) {
      s.prompts.push_back("Input " + o.variable.name + ": ");
    }
  }
  s.output_values.assign(rules.controller.outputs.size(), 0.0);
  bool any_rejected = false;
  for (;;) {
    const CycleEnd end = run_cycle(s);
    if (const std::optional<int> status = after_cycle(streams, end, any_rejected, s.read_error)) {
      return *status;
    }
  }
}

} // namespace console
