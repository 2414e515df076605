#include "console/rules/rules_explanation.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "console/output/number_text.hpp"

namespace console {
namespace {

// A value in full: the shortest text that reads back as it.
std::string exactly(double value) {
  std::array<char, longest_exact_number_text> text{};
  return {text.data(), put_exact_number_text(text.data(), value)};
}

// A degree or a strength, as the stream's default format writes it.
std::string briefly(double value) {
  std::array<char, longest_number_text> text{};
  return {text.data(), put_number_text(text.data(), value)};
}

bool term_is_used(const fuzzy::Controller &c, std::size_t input, std::size_t term) noexcept {
  return std::any_of(c.nodes.begin(), c.nodes.end(), [&](const fuzzy::ConditionNode &n) {
    return n.step == fuzzy::ConditionStep::is && n.input == input && n.term == term;
  });
}

std::string_view and_name(fuzzy::AndOperator op) noexcept {
  constexpr std::array<std::string_view, 3> names{"min", "prod", "bdif"};
  return names[static_cast<std::size_t>(op)];
}

std::string_view or_name(fuzzy::OrOperator op) noexcept {
  constexpr std::array<std::string_view, 3> names{"max", "asum", "bsum"};
  return names[static_cast<std::size_t>(op)];
}

// A rule's condition with each degree: min(speed_20 0.5, not(distance_700 0.2)).
std::string condition_text(const LoadedRules &rules, const fuzzy::ControllerRule &rule) {
  const fuzzy::Controller &c = rules.controller;
  std::vector<std::string> stack;
  for (std::size_t n = 0; n < rule.node_count; ++n) {
    const fuzzy::ConditionNode &node = c.nodes[rule.first_node + n];
    if (node.step == fuzzy::ConditionStep::is) {
      const fuzzy::Term &term = c.inputs[node.input].terms[node.term];
      stack.push_back(term.name + " " +
                      briefly(fuzzy::term_degree(term, rules.inputs[node.input])));
    } else if (node.step == fuzzy::ConditionStep::negate) {
      stack.back() = "not(" + stack.back() + ")";
    } else {
      std::string b = std::move(stack.back());
      stack.pop_back();
      const std::string_view op = node.step == fuzzy::ConditionStep::both
                                      ? and_name(rule.and_operator)
                                      : or_name(rule.or_operator);
      stack.back() = std::string(op) + "(" + stack.back() + ", " + b + ")";
    }
  }
  return stack.empty() ? std::string() : stack.back();
}

// "0.5 * brake_4(x)", or with the term's degree at x, "min(0.5, brake_4 1)".
void append_activation(std::string &text, const fuzzy::ControllerRule &rule,
                       const fuzzy::Term &term, double strength, const double *x) {
  const bool cut = rule.activation == fuzzy::Activation::min;
  text.append(cut ? "min(" : "").append(briefly(strength)).append(cut ? ", " : " * ");
  text.append(term.name);
  if (x == nullptr) {
    text.append("(x)");
  } else {
    text.push_back(' ');
    text.append(briefly(fuzzy::term_degree(term, *x)));
  }
  if (cut) {
    text.push_back(')');
  }
}

std::string_view accumulation_name(fuzzy::Accumulation a) noexcept {
  constexpr std::array<std::string_view, 3> names{"max", "bsum", "nsum"};
  return names[static_cast<std::size_t>(a)];
}

// B(x) = max(0.5 * brake_4(x), ...), or with each term's degree at x.
std::string set_text(const LoadedRules &rules, std::size_t output, const double *x) {
  const fuzzy::Controller &c = rules.controller;
  const fuzzy::ControllerOutput &out = c.outputs[output];
  std::string text = std::string(accumulation_name(out.accumulation)) + "(";
  bool first = true;
  for (std::size_t r = 0; r < c.rules.size(); ++r) {
    const fuzzy::ControllerRule &rule = c.rules[r];
    for (std::size_t k = 0; k < rule.consequent_count; ++k) {
      const fuzzy::Consequent &q = c.consequents[rule.first_consequent + k];
      if (q.output != output || !(rules.strengths[r] > 0.0)) {
        continue;
      }
      const fuzzy::Term &term = out.variable.terms[q.term];
      if (!first) {
        text += ", ";
      }
      append_activation(text, rule, term, rules.strengths[r], x);
      first = false;
    }
  }
  return first ? "0, no rule fires" : text + ")";
}

// True where B's slope changes, as a learner would draw its corners: a
// vertical edge's two ends among them, the range's ends not.
bool is_corner(std::span<const fuzzy::SetCorner> c, std::size_t i) noexcept {
  if (i == 0 || i + 1 >= c.size()) {
    return false;
  }
  if (c[i].x == c[i - 1].x || c[i].x == c[i + 1].x) {
    return true;
  }
  return (c[i].mui - c[i - 1].mui) * (c[i + 1].x - c[i].x) !=
         (c[i + 1].mui - c[i].mui) * (c[i].x - c[i - 1].x);
}

void write_corners(std::ostream &out, std::span<const fuzzy::SetCorner> corners) {
  out << "  corners of B:";
  bool any = false;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    if (is_corner(corners, i)) {
      out << " (" << briefly(corners[i].x) << ", " << briefly(corners[i].mui) << ')';
      any = true;
    }
  }
  out << (any ? "\n" : " none: B is flat\n");
}

void write_method(std::ostream &out, LoadedRules &rules, std::size_t output,
                  fuzzy::Defuzzifier method, double value) {
  const std::span<const fuzzy::SetCorner> corners = rules.scratch.corners;
  const double area = fuzzy::corners_area(corners);
  out << "  " << defuzzifier_name(method) << ": ";
  switch (method) {
  case fuzzy::Defuzzifier::cog:
    out << "moment " << briefly(fuzzy::corners_moment(corners)) << " / area " << briefly(area)
        << " = " << briefly(value) << '\n';
    return;
  case fuzzy::Defuzzifier::coa:
    out << "the area " << briefly(area) << " splits into halves of " << briefly(area / 2.0)
        << " at " << briefly(value) << '\n';
    return;
  case fuzzy::Defuzzifier::cogs: {
    const fuzzy::ControllerOutput &o = rules.controller.outputs[output];
    std::string weighted;
    std::string weights;
    for (const fuzzy::Term &t : o.variable.terms) {
      const double x = t.points.front().x;
      const double w =
          fuzzy::output_degree(rules.controller, output, rules.strengths, x, rules.scratch);
      weighted += (weighted.empty() ? "" : " + ") + briefly(w) + " * " + briefly(x);
      weights += (weights.empty() ? "" : " + ") + briefly(w);
    }
    out << "(" << weighted << ") / (" << weights << ") = " << briefly(value) << '\n';
    return;
  }
  default:
    break;
  }
  const fuzzy::SetHeight h = fuzzy::corners_height(corners);
  const double height = h.mui;
  const double first = h.smallest_x;
  const double last = h.largest_x;
  out << "B is largest, " << briefly(height);
  if (first == last) {
    out << ", at " << briefly(first) << " alone";
  } else {
    out << ", from " << briefly(first) << " to " << briefly(last);
  }
  out << ", so " << defuzzifier_name(method) << " is " << briefly(value) << '\n';
}

constexpr int plot_columns = 51;
constexpr int plot_rows = 8;

void write_plot(std::ostream &out, LoadedRules &rules, std::size_t output,
                std::span<const std::optional<fuzzy::Defuzzifier>> methods,
                std::span<const std::optional<double>> values) {
  const fuzzy::Domain domain = fuzzy::output_domain(rules.controller.outputs[output]);
  const auto column_x = [&](int column) {
    return domain.low + (domain.high - domain.low) * column / (plot_columns - 1);
  };
  std::array<double, plot_columns> mui{};
  double height = 0.0;
  for (int k = 0; k < plot_columns; ++k) {
    mui[static_cast<std::size_t>(k)] =
        fuzzy::output_degree(rules.controller, output, rules.strengths, column_x(k), rules.scratch);
    height = std::max(height, mui[static_cast<std::size_t>(k)]);
  }
  for (const fuzzy::SetCorner &c : rules.scratch.corners) {
    height = std::max(height, c.mui);
  }
  const std::string top = briefly(height);
  const std::size_t margin = std::max<std::size_t>(top.size(), 1) + 1;
  for (int row = 0; row < plot_rows && height > 0.0; ++row) {
    const double level = height * (plot_rows - row - 0.5) / plot_rows;
    const std::string label = row == 0 ? top : "";
    out << "  " << std::string(margin - 1 - label.size(), ' ') << label << " |";
    std::string cells;
    for (int k = 0; k < plot_columns; ++k) {
      cells += mui[static_cast<std::size_t>(k)] >= level ? '#' : ' ';
    }
    out << cells.substr(0, cells.find_last_not_of(' ') + 1) << '\n';
  }
  out << "  " << std::string(margin - 2, ' ') << "0 +" << std::string(plot_columns, '-') << '\n';
  const std::string low = briefly(domain.low);
  const std::string high = briefly(domain.high);
  out << "  " << std::string(margin + 1, ' ') << low
      << std::string(plot_columns > static_cast<int>(low.size() + high.size())
                         ? static_cast<std::size_t>(plot_columns) - low.size() - high.size()
                         : 1,
                     ' ')
      << high << '\n';
  for (std::size_t m = 0; m < methods.size(); ++m) {
    if (!values[m] || !(domain.high > domain.low)) {
      continue;
    }
    // A DEFAULT may lie anywhere: held within the axis before it is rounded.
    const double t = std::clamp((*values[m] - domain.low) / (domain.high - domain.low), 0.0, 1.0);
    const int column =
        std::clamp(static_cast<int>(std::lround(t * (plot_columns - 1))), 0, plot_columns - 1);
    const fuzzy::Defuzzifier method = methods[m].value_or(rules.controller.outputs[output].method);
    out << "  " << std::string(margin + 1 + static_cast<std::size_t>(column), ' ') << "^ "
        << defuzzifier_name(method) << ' ' << briefly(*values[m]) << '\n';
  }
}

} // namespace

void write_rules_reasoning(std::ostream &out, const LoadedRules &rules) {
  const fuzzy::Controller &c = rules.controller;
  out << "  at";
  for (std::size_t i = 0; i < c.inputs.size(); ++i) {
    out << (i == 0 ? " " : ", ") << c.inputs[i].name << ' ' << exactly(rules.inputs[i]);
  }
  out << '\n';
  for (std::size_t i = 0; i < c.inputs.size(); ++i) {
    bool first = true;
    for (std::size_t t = 0; t < c.inputs[i].terms.size(); ++t) {
      if (!term_is_used(c, i, t)) {
        continue;
      }
      const fuzzy::Term &term = c.inputs[i].terms[t];
      out << (first ? "  " + c.inputs[i].name + ": " : std::string(", ")) << term.name << ' '
          << briefly(fuzzy::term_degree(term, rules.inputs[i]));
      first = false;
    }
    if (!first) {
      out << '\n';
    }
  }
  for (std::size_t r = 0; r < c.rules.size(); ++r) {
    const fuzzy::ControllerRule &rule = c.rules[r];
    out << "  rule " << rule.name << ": " << condition_text(rules, rule);
    if (rule.weight != 1.0) {
      out << " * WITH " << briefly(rule.weight);
    }
    out << " = " << briefly(rules.strengths[r]) << '\n';
  }
}

void write_output_degree(std::ostream &out, LoadedRules &rules, std::size_t output, double x,
                         double mui) {
  out << "  " << rules.controller.outputs[output].variable.name << " at " << exactly(x) << ": "
      << set_text(rules, output, &x) << " = " << briefly(mui) << '\n';
}

void write_crisp_reasoning(std::ostream &out, LoadedRules &rules, std::size_t output,
                           std::span<const std::optional<fuzzy::Defuzzifier>> methods,
                           std::span<const std::optional<double>> values) {
  const fuzzy::ControllerOutput &o = rules.controller.outputs[output];
  out << "  " << o.variable.name << ": B(x) = " << set_text(rules, output, nullptr) << '\n';
  if (!fuzzy::output_fires(rules.controller, output, rules.strengths)) {
    out << "  no rule fires for " << o.variable.name << ", so its value is "
        << (o.has_default ? "its DEFAULT " + briefly(o.default_value) : std::string("none (NC)"))
        << '\n';
    return;
  }
  fuzzy::output_corners(rules.controller, output, rules.strengths, rules.scratch);
  if (o.method != fuzzy::Defuzzifier::cogs) {
    write_corners(out, rules.scratch.corners);
  }
  for (std::size_t m = 0; m < methods.size(); ++m) {
    const fuzzy::Defuzzifier method = methods[m].value_or(o.method);
    if (values[m]) {
      fuzzy::output_corners(rules.controller, output, rules.strengths, rules.scratch);
      write_method(out, rules, output, method, *values[m]);
    } else {
      out << "  " << defuzzifier_name(method) << ": B has no area, and " << o.variable.name
          << " has no DEFAULT\n";
    }
  }
  write_plot(out, rules, output, methods, values);
}

void write_rules_outside(std::ostream &out, const LoadedRules &rules,
                         std::span<const double> output_values) {
  const fuzzy::Controller &c = rules.controller;
  const auto say = [&](const fuzzy::ControllerVariable &v, double x) {
    out << "no result: " << v.name << ' ' << exactly(x);
    if (v.has_range) {
      out << " is outside " << briefly(v.low) << " to " << briefly(v.high) << '\n';
    } else {
      out << " is not a finite number\n";
    }
  };
  for (std::size_t i = 0; i < c.inputs.size(); ++i) {
    if (!fuzzy::within_variable(c.inputs[i], rules.inputs[i])) {
      say(c.inputs[i], rules.inputs[i]);
      return;
    }
  }
  for (std::size_t o = 0; o < output_values.size(); ++o) {
    if (!fuzzy::within_variable(c.outputs[o].variable, output_values[o])) {
      say(c.outputs[o].variable, output_values[o]);
      return;
    }
  }
}

} // namespace console
