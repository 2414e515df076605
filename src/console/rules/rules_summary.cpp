/*
 * Prints a rule base as plain text: a headline with the counts, the inputs, the outputs, and the
 * rule count once more. Names and ranges come from the variables, while the terms' shapes and the
 * accumulations come from the contents, so the two are walked side by side by the same index.
 * Numbers pass through exactly(), which leaves the stream's own precision out of it.
 */
#include "console/rules/rules_summary.hpp"

#include <array>
#include <ostream>
#include <span>
#include <string>

#include "console/output/number_text.hpp"
#include "console/rules/loaded_rules.hpp"
#include "fuzzy_brake/rule_base_workings.hpp"

namespace console {
namespace {

std::string exactly(double value) {
  std::array<char, longest_exact_number_text> text{};
  return {text.data(), put_exact_number_text(text.data(), value)};
}

// Only 1 takes the singular, so an empty rule base reads "0 rules".
std::string counted(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// `terms` must match v.terms index for index: the name is taken from one and the shape from the
// other.
void write_terms(std::ostream &out, const fuzzy_brake::RuleBaseVariable &v,
                 std::span<const fuzzy_brake::RuleBaseTerm> terms) {
  for (std::size_t t = 0; t < terms.size(); ++t) {
    const fuzzy_brake::RuleBaseTerm &term = terms[t];
    out << "  " << v.terms[t] << ':';
    if (term.singleton) {
      // A singleton needs at least one point; its x alone is shown, and the loop below then prints
      // nothing for it.
      out << " singleton at " << exactly(term.points.front().x);
    }
    for (const fuzzy_brake::RuleBasePoint &p : term.points) {
      if (!term.singleton) {
        out << " (" << exactly(p.x) << ", " << exactly(p.y) << ')';
      }
    }
    out << '\n';
  }
}

void write_range(std::ostream &out, const fuzzy_brake::RuleBaseVariable &v) {
  if (v.has_range) {
    out << ", range " << exactly(v.low) << " to " << exactly(v.high);
  } else {
    out << ", no range";
  }
}

} // namespace

void write_rules_summary(std::ostream &out, const fuzzy_brake::RuleBase &rule_base) {
  const std::span<const fuzzy_brake::RuleBaseVariable> inputs =
      fuzzy_brake::rule_base_inputs(rule_base);
  const std::span<const fuzzy_brake::RuleBaseOutput> outputs =
      fuzzy_brake::rule_base_outputs(rule_base);
  const fuzzy_brake::RuleBaseContents &contents = fuzzy_brake::rule_base_contents(rule_base);
  out << "FUNCTION_BLOCK " << (contents.name.empty() ? "(no name)" : contents.name) << ": "
      << counted(inputs.size(), "input", "inputs") << ", "
      << counted(outputs.size(), "output", "outputs") << ", "
      << counted(contents.rules.size(), "rule", "rules") << '\n';
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    out << "input " << inputs[i].name;
    write_range(out, inputs[i]);
    out << '\n';
    write_terms(out, inputs[i], contents.input_terms[i]);
  }
  // Indexed by the accumulation's enum value, so the order here must follow the enum's, and a new
  // enumerator needs an entry.
  constexpr std::array<std::string_view, 3> accumulations{"MAX", "BSUM", "NSUM"};
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    const fuzzy_brake::RuleBaseOutput &o = outputs[k];
    out << "output " << o.variable.name;
    write_range(out, o.variable);
    // Without a declared range, low and high hold the span of the terms, which is shown unless the
    // method is cogs.
    if (!o.variable.has_range && o.method != fuzzy_brake::RuleMethod::cogs) {
      out << " (its terms span " << exactly(o.variable.low) << " to " << exactly(o.variable.high)
          << ')';
    }
    out << ", METHOD " << standard_name(o.method) << " (" << method_name(o.method) << "), ACCU "
        << accumulations[static_cast<std::size_t>(contents.accumulations[k])] << ", DEFAULT "
        << (o.has_default ? exactly(o.default_value) : std::string("NC")) << '\n';
    write_terms(out, o.variable, contents.output_terms[k]);
  }
  out << counted(contents.rules.size(), "rule", "rules") << '\n';
}

} // namespace console
