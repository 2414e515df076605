#include "console/rules/rules_summary.hpp"

#include <array>
#include <ostream>
#include <string>

#include "console/output/number_text.hpp"
#include "console/rules/loaded_rules.hpp"
#include "fuzzy/rules/controller_evaluation.hpp"

namespace console {
namespace {

std::string exactly(double value) {
  std::array<char, longest_exact_number_text> text{};
  return {text.data(), put_exact_number_text(text.data(), value)};
}

std::string counted(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

void write_terms(std::ostream &out, const fuzzy::ControllerVariable &v) {
  for (const fuzzy::Term &term : v.terms) {
    out << "  " << term.name << ':';
    if (term.singleton) {
      out << " singleton at " << exactly(term.points.front().x);
    }
    for (const fuzzy::TermPoint &p : term.points) {
      if (!term.singleton) {
        out << " (" << exactly(p.x) << ", " << exactly(p.y) << ')';
      }
    }
    out << '\n';
  }
}

void write_range(std::ostream &out, const fuzzy::ControllerVariable &v) {
  if (v.has_range) {
    out << ", range " << exactly(v.low) << " to " << exactly(v.high);
  } else {
    out << ", no range";
  }
}

} // namespace

void write_rules_summary(std::ostream &out, const fuzzy::Controller &controller) {
  out << "FUNCTION_BLOCK " << (controller.name.empty() ? "(no name)" : controller.name) << ": "
      << counted(controller.inputs.size(), "input", "inputs") << ", "
      << counted(controller.outputs.size(), "output", "outputs") << ", "
      << counted(controller.rules.size(), "rule", "rules") << '\n';
  for (const fuzzy::ControllerVariable &v : controller.inputs) {
    out << "input " << v.name;
    write_range(out, v);
    out << '\n';
    write_terms(out, v);
  }
  constexpr std::array<std::string_view, 3> accumulations{"MAX", "BSUM", "NSUM"};
  for (const fuzzy::ControllerOutput &o : controller.outputs) {
    out << "output " << o.variable.name;
    write_range(out, o.variable);
    if (!o.variable.has_range && o.method != fuzzy::Defuzzifier::cogs) {
      const fuzzy::Domain domain = fuzzy::output_domain(o);
      out << " (its terms span " << exactly(domain.low) << " to " << exactly(domain.high) << ')';
    }
    out << ", METHOD " << standard_name(o.method) << " (" << defuzzifier_name(o.method)
        << "), ACCU " << accumulations[static_cast<std::size_t>(o.accumulation)] << ", DEFAULT "
        << (o.has_default ? exactly(o.default_value) : std::string("NC")) << '\n';
    write_terms(out, o.variable);
  }
  out << counted(controller.rules.size(), "rule", "rules") << '\n';
}

} // namespace console
