/*
 * Writes the working behind an answer as indented text. It reads the inputs and strengths held in
 * LoadedRules and does not evaluate the rules again, so the strengths must belong to those inputs.
 * The text runs from the inputs' degrees through each rule's strength to the output set, and for
 * crisp values on to the set's corners, the arithmetic of the methods and a plot. A query whose
 * values were not accepted gets one line naming the first such value instead.
 */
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
  // Built from a pair of pointers, start and end, so the text needs no terminator.
  return {text.data(), put_exact_number_text(text.data(), value)};
}

// A degree or a strength, as the stream's default format writes it.
std::string briefly(double value) {
  std::array<char, longest_number_text> text{};
  return {text.data(), put_number_text(text.data(), value)};
}

namespace fb = fuzzy_brake;

bool term_is_used(const fb::RuleBaseContents &contents, std::size_t input,
                  std::size_t term) noexcept {
  return std::any_of(contents.rules.begin(), contents.rules.end(), [&](const fb::RuleBaseRule &r) {
    // The kind is tested first, so input and term are compared only for a step that names a term.
    return std::any_of(r.condition.begin(), r.condition.end(), [&](const fb::RuleStep &step) {
      return step.kind == fb::RuleStepKind::is && step.input == input && step.term == term;
    });
  });
}

std::string_view and_name(fb::RuleAnd op) noexcept {
  constexpr std::array<std::string_view, 3> names{"min", "prod", "bdif"};
  // Indexed by the enum's value, so the names must keep the enum's order; or_name and
  // accumulation_name rely on the same.
  return names[static_cast<std::size_t>(op)];
}

std::string_view or_name(fb::RuleOr op) noexcept {
  constexpr std::array<std::string_view, 3> names{"max", "asum", "bsum"};
  return names[static_cast<std::size_t>(op)];
}

// A rule's condition with each degree: min(speed_20 0.5, not(distance_700 0.2)).
std::string condition_text(const LoadedRules &rules, const fb::RuleBaseRule &rule) {
  // The condition is stored in postfix order: a term pushes its text, a negation wraps the top
  // one, and an operator joins the top two. The steps a, b, negate, both leave "a 0.5", "b 0.2";
  // then "a 0.5", "not(b 0.2)"; then "min(a 0.5, not(b 0.2))".
  std::vector<std::string> stack;
  for (const fb::RuleStep &step : rule.condition) {
    if (step.kind == fb::RuleStepKind::is) {
      stack.push_back(rules.input_variables[step.input].terms[step.term] + " " +
                      briefly(fb::input_term_degree(*rules.rule_base, step.input, step.term,
                                                    rules.inputs[step.input])));
    } else if (step.kind == fb::RuleStepKind::negate) {
      stack.back() = "not(" + stack.back() + ")";
    } else {
      // The operand pushed last is the right-hand one. Taking it off first leaves the left one on
      // top, to be replaced in place by the joined text; the step needs two texts on the stack.
      std::string b = std::move(stack.back());
      stack.pop_back();
      const std::string_view op = step.kind == fb::RuleStepKind::both ? and_name(rule.and_operator)
                                                                      : or_name(rule.or_operator);
      stack.back() = std::string(op) + "(" + stack.back() + ", " + b + ")";
    }
  }
  return stack.empty() ? std::string() : stack.back();
}

// "0.5 * brake_4(x)", or with the term's degree at x, "min(0.5, brake_4 1)".
void append_activation(std::string &text, const LoadedRules &rules, const fb::RuleBaseRule &rule,
                       const fb::RuleConsequent &consequent, double strength, const double *x) {
  // The min activation caps the term's degree at the rule's strength, so it is written as
  // min(...); otherwise the strength multiplies the term.
  const bool cut = rule.activation == fb::RuleActivation::min;
  text.append(cut ? "min(" : "").append(briefly(strength)).append(cut ? ", " : " * ");
  text.append(rules.output_variables[consequent.output].variable.terms[consequent.term]);
  if (x == nullptr) {
    text.append("(x)");
  } else {
    text.push_back(' ');
    text.append(
        briefly(fb::output_term_degree(*rules.rule_base, consequent.output, consequent.term, *x)));
  }
  if (cut) {
    text.push_back(')');
  }
}

std::string_view accumulation_name(fb::RuleAccumulation a) noexcept {
  constexpr std::array<std::string_view, 3> names{"max", "bsum", "nsum"};
  return names[static_cast<std::size_t>(a)];
}

// B(x) = max(0.5 * brake_4(x), ...), or with each term's degree at x.
std::string set_text(const LoadedRules &rules, std::size_t output, const double *x) {
  const fb::RuleBaseContents &c = contents(rules);
  std::string text = std::string(accumulation_name(c.accumulations[output])) + "(";
  bool first = true;
  for (std::size_t r = 0; r < c.rules.size(); ++r) {
    const fb::RuleBaseRule &rule = c.rules[r];
    for (const fb::RuleConsequent &q : rule.consequents) {
      // Rules that do not fire add nothing to the set and are left out. Written as a negation, the
      // test passes over a NaN strength as well.
      if (q.output != output || !(rules.strengths[r] > 0.0)) {
        continue;
      }
      if (!first) {
        text += ", ";
      }
      append_activation(text, rules, rule, q, rules.strengths[r], x);
      first = false;
    }
  }
  // If no term was added, the opening already in `text`, such as "max(", is dropped with it.
  return first ? "0, no rule fires" : text + ")";
}

// True where B's slope changes, as a learner would draw its corners: a
// vertical edge's two ends among them, the range's ends not.
bool is_corner(std::span<const fb::RuleBaseCorner> c, std::size_t i) noexcept {
  if (i == 0 || i + 1 >= c.size()) {
    return false;
  }
  // Points that share an x form a vertical edge, which has no finite slope to compare, so both
  // ends count at once.
  if (c[i].x == c[i - 1].x || c[i].x == c[i + 1].x) {
    return true;
  }
  // Compares the slopes on either side by cross-multiplying, which avoids a division. For (0, 0),
  // (1, 0.5), (2, 1) both products are 0.5 and the middle point is no corner; with (2, 0.5) last,
  // they are 0.5 and 0, and it is one.
  return (c[i].mui - c[i - 1].mui) * (c[i + 1].x - c[i].x) !=
         (c[i + 1].mui - c[i].mui) * (c[i].x - c[i - 1].x);
}

void write_corners(std::ostream &out, std::span<const fb::RuleBaseCorner> corners) {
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

// Writes the weighted mean with its numbers: points 0 and 10 with degrees 0.25 and 0.75 give
// "(0.25 * 0 + 0.75 * 10) / (0.25 + 0.75) = 7.5". The result is the value passed in, not one
// summed again here.
void write_singletons(std::ostream &out, LoadedRules &rules, std::size_t output, double value) {
  std::string weighted;
  std::string weights;
  for (const fb::RuleBaseTerm &t : contents(rules).output_terms[output]) {
    // A singleton's place is its first point, so the term's list must not be empty.
    const double x = t.points.front().x;
    const double w =
        fb::output_set_degree(*rules.rule_base, *rules.workspace, output, rules.strengths, x);
    weighted += (weighted.empty() ? "" : " + ") + briefly(w) + " * " + briefly(x);
    weights += (weights.empty() ? "" : " + ") + briefly(w);
  }
  out << "(" << weighted << ") / (" << weights << ") = " << briefly(value) << '\n';
}

void write_maximum(std::ostream &out, const fb::RuleBaseSet &set, fb::RuleMethod method,
                   double value) {
  out << "B is largest, " << briefly(set.height);
  // Equal ends mean a single peak; otherwise the largest degree is reached at both ends, and the
  // two are shown as a stretch.
  if (set.smallest_x == set.largest_x) {
    out << ", at " << briefly(set.smallest_x) << " alone";
  } else {
    out << ", from " << briefly(set.smallest_x) << " to " << briefly(set.largest_x);
  }
  out << ", so " << method_name(method) << " is " << briefly(value) << '\n';
}

void write_method(std::ostream &out, LoadedRules &rules, std::size_t output,
                  const fb::RuleBaseSet &set, fb::RuleMethod method, double value) {
  out << "  " << method_name(method) << ": ";
  // Centroid and bisector need an area above 0, while the maximum methods need only a height above
  // 0. COGS is kept out of the test below, as it works from its points.
  const bool area = method == fb::RuleMethod::centroid || method == fb::RuleMethod::bisector;
  if (method != fb::RuleMethod::cogs && !((area ? set.area : set.height) > 0.0)) {
    // The value is the output's DEFAULT: its set has nothing to take one from.
    out << (area ? "B has no area" : "B is 0 everywhere") << ", so its value is its DEFAULT "
        << briefly(value) << '\n';
    return;
  }
  switch (method) {
  case fb::RuleMethod::centroid:
    out << "moment " << briefly(set.moment) << " / area " << briefly(set.area) << " = "
        << briefly(value) << '\n';
    return;
  case fb::RuleMethod::bisector:
    out << "the area " << briefly(set.area) << " splits into halves of " << briefly(set.area / 2.0)
        << " at " << briefly(value) << '\n';
    return;
  case fb::RuleMethod::cogs:
    write_singletons(out, rules, output, value);
    return;
  default:
    // The rest are mom, som and lom, which all start from where B is largest, so one text serves
    // them.
    write_maximum(out, set, method, value);
    return;
  }
}

// An odd count gives the range's middle a column of its own: column 25 of 0 to 50.
constexpr int plot_columns = 51;
constexpr int plot_rows = 8;

void write_axis(std::ostream &out, std::size_t margin, double low, double high) {
  // `margin` is the width of the widest row label plus one, and at least 2, so the subtraction
  // cannot wrap. "0 " fills two of its places, which puts the + under the bars of the rows.
  out << "  " << std::string(margin - 2, ' ') << "0 +" << std::string(plot_columns, '-') << '\n';
  const std::string low_text = briefly(low);
  const std::string high_text = briefly(high);
  const std::size_t texts = low_text.size() + high_text.size();
  // The gap pushes the high end's text to finish under the last column. Where the two texts would
  // fill the width, a single space parts them and the unsigned subtraction is not made.
  out << "  " << std::string(margin + 1, ' ') << low_text
      << std::string(static_cast<std::size_t>(plot_columns) > texts
                         ? static_cast<std::size_t>(plot_columns) - texts
                         : 1,
                     ' ')
      << high_text << '\n';
}

void write_plot(std::ostream &out, LoadedRules &rules, std::size_t output,
                const fb::RuleBaseSet &set, std::span<const std::optional<fb::RuleMethod>> methods,
                std::span<const std::optional<double>> values) {
  const fb::RuleBaseOutput &o = rules.output_variables[output];
  const double low = o.variable.low;
  const double high = o.variable.high;
  const auto column_x = [&](int column) {
    // Divided by one less than the count, so that column 0 falls on low and column 50 on high.
    return low + (high - low) * column / (plot_columns - 1);
  };
  std::array<double, plot_columns> mui{};
  double height = 0.0;
  for (int k = 0; k < plot_columns; ++k) {
    mui[static_cast<std::size_t>(k)] = fb::output_set_degree(*rules.rule_base, *rules.workspace,
                                                             output, rules.strengths, column_x(k));
    height = std::max(height, mui[static_cast<std::size_t>(k)]);
  }
  // A peak may lie between two columns; taking the corners in as well makes the top label the
  // set's height and not just the highest sample.
  for (const fb::RuleBaseCorner &c : set.corners) {
    height = std::max(height, c.mui);
  }
  const std::string top = briefly(height);
  const std::size_t margin = std::max<std::size_t>(top.size(), 1) + 1;
  // A set that is 0 throughout has no rows, and only the axis is drawn.
  for (int row = 0; row < plot_rows && height > 0.0; ++row) {
    // A row is filled where B reaches the row's middle: for a height of 1, the levels run from
    // 0.9375 at the top down to 0.0625, in steps of 0.125.
    const double level = height * (plot_rows - row - 0.5) / plot_rows;
    const std::string label = row == 0 ? top : "";
    out << "  " << std::string(margin - 1 - label.size(), ' ') << label << " |";
    std::string cells;
    for (int k = 0; k < plot_columns; ++k) {
      cells += mui[static_cast<std::size_t>(k)] >= level ? '#' : ' ';
    }
    // Cuts the trailing blanks. In a row without marks, find_last_not_of returns npos, and adding
    // 1 wraps it to 0, so the row comes out empty.
    out << cells.substr(0, cells.find_last_not_of(' ') + 1) << '\n';
  }
  write_axis(out, margin, low, high);
  for (std::size_t m = 0; m < methods.size(); ++m) {
    // There is no marker for a method without a value, nor on a range without width, where the
    // division below would have a zero divisor.
    if (!values[m] || !(high > low)) {
      continue;
    }
    // A DEFAULT may lie anywhere: held within the axis before it is rounded.
    const double t = std::clamp((*values[m] - low) / (high - low), 0.0, 1.0);
    // On a range of 0 to 100, the value 30 gives t = 0.3 and column 15. The marker's indent is the
    // margin plus this column, which sets the caret under the matching plot column.
    const int column =
        std::clamp(static_cast<int>(std::lround(t * (plot_columns - 1))), 0, plot_columns - 1);
    out << "  " << std::string(margin + 1 + static_cast<std::size_t>(column), ' ') << "^ "
        << method_name(methods[m].value_or(o.method)) << ' ' << briefly(*values[m]) << '\n';
  }
}

} // namespace

void write_rules_reasoning(std::ostream &out, const LoadedRules &rules) {
  const fb::RuleBaseContents &c = contents(rules);
  const std::span<const fb::RuleBaseVariable> inputs = rules.input_variables;
  out << "  at";
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    out << (i == 0 ? " " : ", ") << inputs[i].name << ' ' << exactly(rules.inputs[i]);
  }
  out << '\n';
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    bool first = true;
    for (std::size_t t = 0; t < inputs[i].terms.size(); ++t) {
      // Terms that no rule tests are left out, and an input with none left gets no line at all:
      // its name is written together with its first term.
      if (!term_is_used(c, i, t)) {
        continue;
      }
      out << (first ? "  " + inputs[i].name + ": " : std::string(", ")) << inputs[i].terms[t] << ' '
          << briefly(fb::input_term_degree(*rules.rule_base, i, t, rules.inputs[i]));
      first = false;
    }
    if (!first) {
      out << '\n';
    }
  }
  for (std::size_t r = 0; r < c.rules.size(); ++r) {
    const fb::RuleBaseRule &rule = c.rules[r];
    out << "  rule " << rule.name << ": " << condition_text(rules, rule);
    // A weight of 1 changes nothing and is left out; any other is shown as a factor between the
    // condition and the strength.
    if (rule.weight != 1.0) {
      out << " * WITH " << briefly(rule.weight);
    }
    out << " = " << briefly(rules.strengths[r]) << '\n';
  }
}

// `mui` comes from the caller and is printed as the result; the text before it shows the strengths
// and term degrees at x that lead to it.
void write_output_degree(std::ostream &out, const LoadedRules &rules, std::size_t output, double x,
                         double mui) {
  out << "  " << rules.output_variables[output].variable.name << " at " << exactly(x) << ": "
      << set_text(rules, output, &x) << " = " << briefly(mui) << '\n';
}

// `methods` and `values` run side by side: values[m] answers methods[m], and is empty where that
// method gave nothing. The strengths must be current. On false, the line with B(x) has already
// been written, so the caller is left with part of the text.
bool write_crisp_reasoning(std::ostream &out, LoadedRules &rules, std::size_t output,
                           std::span<const std::optional<fb::RuleMethod>> methods,
                           std::span<const std::optional<double>> values) {
  const fb::RuleBaseOutput &o = rules.output_variables[output];
  out << "  " << o.variable.name << ": B(x) = " << set_text(rules, output, nullptr) << '\n';
  // Settled before the set is built, since without a firing rule there are no corners, arithmetic
  // or plot to show.
  if (!fb::output_fires(*rules.rule_base, output, rules.strengths)) {
    out << "  no rule fires for " << o.variable.name << ", so its value is "
        << (o.has_default ? "its DEFAULT " + briefly(o.default_value) : std::string("none (NC)"))
        << '\n';
    return true;
  }
  const fb::RuleBaseSet set =
      fb::output_set(*rules.rule_base, *rules.workspace, output, rules.strengths);
  if (!set.made) {
    return false;
  }
  // A set of singletons is made of separate points, so there are no slopes whose changes could be
  // listed.
  if (o.method != fb::RuleMethod::cogs) {
    write_corners(out, set.corners);
  }
  for (std::size_t m = 0; m < methods.size(); ++m) {
    if (!takes_method(o, methods[m])) {
      continue;
    }
    const fb::RuleMethod method = methods[m].value_or(o.method);
    if (values[m]) {
      write_method(out, rules, output, set, method, *values[m]);
    } else {
      out << "  " << method_name(method) << ": B has no area, and " << o.variable.name
          << " has no DEFAULT\n";
    }
  }
  // The full lists are passed on: the plot leaves out the methods that have no value.
  write_plot(out, rules, output, set, methods, values);
  return true;
}

// Names only the first value not accepted, inputs before outputs, each in declaration order. An
// empty `output_values` leaves the outputs unchecked; otherwise it may not be longer than the rule
// base's outputs.
void write_rules_outside(std::ostream &out, const LoadedRules &rules,
                         std::span<const double> output_values) {
  const auto say = [&](const fb::RuleBaseVariable &v, double x) {
    out << "no result: " << v.name << ' ' << exactly(x);
    // Without a range there are no limits to quote, so the text says the value is not a finite
    // number.
    if (v.has_range) {
      out << " is outside " << briefly(v.low) << " to " << briefly(v.high) << '\n';
    } else {
      out << " is not a finite number\n";
    }
  };
  for (std::size_t i = 0; i < rules.input_variables.size(); ++i) {
    if (!fb::rule_base_accepts(rules.input_variables[i], rules.inputs[i])) {
      say(rules.input_variables[i], rules.inputs[i]);
      return;
    }
  }
  for (std::size_t o = 0; o < output_values.size(); ++o) {
    if (!fb::rule_base_accepts(rules.output_variables[o].variable, output_values[o])) {
      say(rules.output_variables[o].variable, output_values[o]);
      return;
    }
  }
}

} // namespace console
