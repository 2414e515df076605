// libFuzzer target: arbitrary bytes read as a rule file. Whatever they hold,
// the reader ends, with at most most_reported_errors errors, each at a line
// and column inside the text and in order; and a rule base it accepts can be
// evaluated anywhere within its inputs' ranges, every degree from 0 to 1 and
// every crisp value within its output's domain, or its DEFAULT.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "fuzzy/rules/controller_evaluation.hpp"
#include "fuzzy/rules/fcl_reader.hpp"

namespace {

void check(bool holds) {
  if (!holds) {
    std::abort();
  }
}

void check_errors(std::string_view text, const std::vector<fuzzy::RuleFileError> &errors) {
  check(errors.size() <= fuzzy::most_reported_errors);
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  for (std::size_t i = 0; i < errors.size(); ++i) {
    check(errors[i].line >= 1 && errors[i].line <= lines && errors[i].column >= 1);
    check(!errors[i].message.empty());
    if (i > 0) {
      check(errors[i - 1].line < errors[i].line ||
            (errors[i - 1].line == errors[i].line && errors[i - 1].column <= errors[i].column));
    }
  }
}

bool within(double x, const fuzzy::ControllerOutput &out) {
  if (out.method == fuzzy::Defuzzifier::cogs) {
    double low = out.variable.terms.front().points.front().x;
    double high = low;
    for (const fuzzy::Term &t : out.variable.terms) {
      low = std::min(low, t.points.front().x);
      high = std::max(high, t.points.front().x);
    }
    return x >= low - 1e-9 * (high - low + 1) && x <= high + 1e-9 * (high - low + 1);
  }
  const fuzzy::Domain d = fuzzy::output_domain(out);
  const double slack = 1e-12 * (d.high - d.low);
  return x >= d.low - slack && x <= d.high + slack;
}

void check_output(const fuzzy::Controller &c, std::size_t o, const std::vector<double> &strengths,
                  fuzzy::ControllerScratch &scratch) {
  const fuzzy::ControllerOutput &out = c.outputs[o];
  const fuzzy::Domain d = fuzzy::output_domain(out);
  const double mui = fuzzy::output_degree(c, o, strengths, (d.low + d.high) / 2.0, scratch);
  check(mui >= 0.0 && mui <= 1.0);
  const bool singletons = out.method == fuzzy::Defuzzifier::cogs;
  for (const fuzzy::Defuzzifier method :
       {fuzzy::Defuzzifier::cog, fuzzy::Defuzzifier::coa, fuzzy::Defuzzifier::mm,
        fuzzy::Defuzzifier::lm, fuzzy::Defuzzifier::rm}) {
    const std::optional<double> value =
        fuzzy::crisp_output(c, o, strengths, singletons ? out.method : method, scratch);
    if (value && !(out.has_default && *value == out.default_value)) {
      check(within(*value, out));
    }
  }
}

// At the inputs' ends, quarters and middles, and about 0 for those with no range.
void check_evaluation(const fuzzy::Controller &c) {
  fuzzy::ControllerScratch scratch = fuzzy::make_scratch(c);
  std::vector<double> strengths(c.rules.size());
  std::vector<double> inputs(c.inputs.size());
  for (int point = 0; point < 5; ++point) {
    for (std::size_t i = 0; i < c.inputs.size(); ++i) {
      const fuzzy::ControllerVariable &v = c.inputs[i];
      const double low = v.has_range ? v.low : -10.0;
      const double high = v.has_range ? v.high : 10.0;
      const int step = (point + static_cast<int>(i)) % 5;
      inputs[i] = low + (high - low) * static_cast<double>(step) / 4.0;
    }
    check(fuzzy::rule_strengths(c, inputs, strengths, scratch));
    for (const double s : strengths) {
      check(s >= 0.0 && s <= 1.0);
    }
    for (std::size_t o = 0; o < c.outputs.size(); ++o) {
      check_output(c, o, strengths, scratch);
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  const fuzzy::RuleFileReading reading = fuzzy::read_rule_text(text);
  check_errors(text, reading.errors);
  if (reading.errors.empty()) {
    check_evaluation(reading.controller);
  }
  return 0;
}
