// The public rule base, over the rule files' controller and its evaluation.
#include "fuzzy_brake/rule_base.hpp"

#include "fuzzy/rule_base_value.hpp"

#include <cmath>
#include <limits>
#include <new>
#include <utility>

#include "builtin_rule_file.hpp"
#include "fuzzy/rules/controller_evaluation.hpp"
#include "fuzzy/rules/fcl_reader.hpp"

namespace fuzzy_brake {
// Turns the text of a rule file into a rule base and answers queries on it: each output's crisp
// value, or its degree at a given value. A query reads the rule base as const and writes its
// working memory into a workspace, so threads may share the first but not the second. The
// workspace's buffers are sized from one controller and must be used with that rule base. A query
// checks counts and ranges, computes the rules' strengths, then takes the outputs in turn. When it
// returns false, each result is NaN.
inline namespace FUZZY_BRAKE_ABI {

// The public header restates the reader's limit, so a change to one of the two alone stops the
// build.
static_assert(most_rule_base_errors == fuzzy::most_reported_errors);

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Spelt out case by case, so that it does not rest on the order of the two enumerations.
// as_defuzzifier is its inverse: a new method needs a case in both, or it turns into the centroid.
constexpr RuleMethod as_method(fuzzy::Defuzzifier d) noexcept {
  switch (d) {
  case fuzzy::Defuzzifier::cog:
    return RuleMethod::centroid;
  case fuzzy::Defuzzifier::coa:
    return RuleMethod::bisector;
  case fuzzy::Defuzzifier::mm:
    return RuleMethod::mom;
  case fuzzy::Defuzzifier::lm:
    return RuleMethod::som;
  case fuzzy::Defuzzifier::rm:
    return RuleMethod::lom;
  case fuzzy::Defuzzifier::cogs:
    return RuleMethod::cogs;
  }
  return RuleMethod::centroid;
}

// The domain comes apart from the variable because an output without a RANGE takes the extent of
// its terms' corners: corners from 2 to 9 give low 2 and high 9, with has_range still false.
RuleBaseVariable described(const fuzzy::ControllerVariable &v, fuzzy::Domain domain) {
  RuleBaseVariable d{v.name, v.has_range, domain.low, domain.high, {}};
  for (const fuzzy::Term &t : v.terms) {
    d.terms.push_back(t.name);
  }
  return d;
}

// A single error is enough to give no rule base: the controller read so far is then dropped, and
// only the messages go back.
RuleBaseReading from_reading(fuzzy::RuleFileReading reading) {
  RuleBaseReading result;
  for (fuzzy::RuleFileError &e : reading.errors) {
    result.errors.push_back({e.line, e.column, std::move(e.message)});
  }
  if (!result.errors.empty()) {
    return result;
  }
  // The result owns the new object before its lists are filled, so an allocation that throws below
  // frees it. From here on the controller is read through made, for the reading's own has been
  // moved from.
  auto *made = new RuleBase{std::move(reading.controller), {}, {}, {}};
  result.rule_base.reset(made);
  for (const fuzzy::ControllerVariable &v : made->controller.inputs) {
    made->inputs.push_back(described(v, {v.low, v.high}));
  }
  for (const fuzzy::ControllerOutput &o : made->controller.outputs) {
    made->outputs.push_back({described(o.variable, fuzzy::output_domain(o)), as_method(o.method),
                             o.has_default, o.default_value});
  }
  made->contents = contents_of(made->controller);
  return result;
}

// Reading allocates: where memory is refused, an error says so.
template <typename Read> RuleBaseReading guarded(Read read) noexcept {
  try {
    return from_reading(read());
  } catch (const std::bad_alloc &) {
    RuleBaseReading refused;
    try {
      refused.errors.push_back({0, 0, "out of memory"});
    } catch (const std::bad_alloc &) {
      // Not even that: no rule base and no error, which says the same.
    }
    return refused;
  }
}

void fill(std::span<double> values) noexcept {
  for (double &v : values) {
    v = nan;
  }
}

} // namespace

// Must undo as_method exactly, or an output's own method, passed back by a caller, would select
// another computation.
fuzzy::Defuzzifier as_defuzzifier(RuleMethod m) noexcept {
  switch (m) {
  case RuleMethod::centroid:
    return fuzzy::Defuzzifier::cog;
  case RuleMethod::bisector:
    return fuzzy::Defuzzifier::coa;
  case RuleMethod::mom:
    return fuzzy::Defuzzifier::mm;
  case RuleMethod::som:
    return fuzzy::Defuzzifier::lm;
  case RuleMethod::lom:
    return fuzzy::Defuzzifier::rm;
  case RuleMethod::cogs:
    return fuzzy::Defuzzifier::cogs;
  }
  return fuzzy::Defuzzifier::cog;
}

// Singletons have no area, so an output of them takes cogs, mom, som and lom but neither centroid
// nor bisector; an output of ordinary terms takes each method but cogs. The output's own method
// tells which kind it is.
bool rule_method_fits(const RuleBaseOutput &output, RuleMethod method) noexcept {
  const bool singletons = output.method == RuleMethod::cogs;
  if (method == RuleMethod::cogs) {
    return singletons;
  }
  return !singletons || (method != RuleMethod::centroid && method != RuleMethod::bisector);
}

// Neither the output's index nor the count of strengths is checked here: callers do that first. A
// method that does not fit gives NaN even where the output has a DEFAULT, which stands in only
// when a fitting method finds no value.
double crisp_value(const RuleBase &rule_base, std::size_t output, std::span<const double> strengths,
                   std::optional<RuleMethod> method, fuzzy::ControllerScratch &scratch) {
  if (method && !rule_method_fits(rule_base.outputs[output], *method)) {
    return nan;
  }
  const std::optional<fuzzy::Defuzzifier> chosen =
      method ? std::optional<fuzzy::Defuzzifier>(as_defuzzifier(*method)) : std::nullopt;
  return fuzzy::crisp_output_value(rule_base.controller, output, strengths, chosen, scratch);
}

// Defined where RuleBase is a complete type, so that its destructor runs and its lists are freed.
void RuleBaseDeleter::operator()(const RuleBase *rule_base) const noexcept { delete rule_base; }

void RuleBaseWorkspaceDeleter::operator()(RuleBaseWorkspace *workspace) const noexcept {
  delete workspace;
}

RuleBaseReading read_rule_base(std::string_view text) noexcept {
  return guarded([&] { return fuzzy::read_rule_text(text); });
}

RuleBaseReading read_rule_base_file(const std::string &path) noexcept {
  return guarded([&] { return fuzzy::read_rule_file(path); });
}

// The static's initialisation runs once: of several threads that call first, one reads the text
// and the others wait for it.
const RuleBase &builtin_rule_base() noexcept {
  // Read once and never destroyed, so that a thread still evaluating it while
  // the program exits finds it. Its text is known good: the tests read it.
  static const RuleBase *const built_in =
      read_rule_base(fuzzy::builtin_rule_file).rule_base.release();
  return *built_in;
}

// The span views the rule base's own list, so it must not outlive the rule base.
std::span<const RuleBaseVariable> rule_base_inputs(const RuleBase &rule_base) noexcept {
  return rule_base.inputs;
}

std::span<const RuleBaseOutput> rule_base_outputs(const RuleBase &rule_base) noexcept {
  return rule_base.outputs;
}

// Null where memory is refused. The smart pointer takes the object before the buffers grow, so
// that nothing leaks if one of them throws.
RuleBaseWorkspacePtr make_workspace(const RuleBase &rule_base) noexcept {
  try {
    auto *made = new RuleBaseWorkspace{fuzzy::make_scratch(rule_base.controller), {}, {}};
    RuleBaseWorkspacePtr workspace(made);
    // One strength for each rule, sized here once, because rule_strengths writes them by index
    // without looking at the size.
    made->strengths.assign(rule_base.controller.rules.size(), 0.0);
    // The same room as the evaluation's own corners, which output_set copies one for one, so that
    // a copy allocates only when a set outgrows that reserve.
    made->corners.reserve(made->scratch.corners.capacity());
    return workspace;
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

bool rule_base_degrees(const RuleBase &rule_base, RuleBaseWorkspace &workspace,
                       std::span<const double> inputs, std::span<const double> output_values,
                       std::span<double> degrees) noexcept {
  const fuzzy::Controller &c = rule_base.controller;
  fill(degrees);
  // The counts are compared before rule_strengths runs, since it and the loops below index by the
  // controller's counts.
  if (inputs.size() != c.inputs.size() || output_values.size() != c.outputs.size() ||
      degrees.size() != c.outputs.size() ||
      !fuzzy::rule_strengths(c, inputs, workspace.strengths, workspace.scratch)) {
    return false;
  }
  // Every output value is checked before the first degree is computed, so one value out of range
  // refuses the whole query.
  for (std::size_t o = 0; o < c.outputs.size(); ++o) {
    if (!fuzzy::within_variable(c.outputs[o].variable, output_values[o])) {
      fill(degrees);
      return false;
    }
  }
  // Gathering the activated terms may allocate, and NSUM also needs the set's corners for its
  // divisor. If memory runs out at a later output, the degrees already written are wiped again.
  try {
    for (std::size_t o = 0; o < c.outputs.size(); ++o) {
      degrees[o] =
          fuzzy::output_degree(c, o, workspace.strengths, output_values[o], workspace.scratch);
    }
  } catch (const std::bad_alloc &) {
    fill(degrees);
    return false;
  }
  return true;
}

namespace {

// The crisp values from the rules' strengths, output by output; noinline, so
// that rule_base_crisp keeps no frame of its own on the way to
// singleton_values.
[[gnu::noinline]] bool crisp_by_parts(const RuleBase &rule_base, RuleBaseWorkspace &workspace,
                                      std::span<const double> inputs, std::span<double> values,
                                      std::optional<RuleMethod> method) noexcept {
  const fuzzy::Controller &c = rule_base.controller;
  fill(values);
  if (inputs.size() != c.inputs.size() || values.size() != c.outputs.size() ||
      !fuzzy::rule_strengths(c, inputs, workspace.strengths, workspace.scratch)) {
    return false;
  }
  try {
    for (std::size_t o = 0; o < c.outputs.size(); ++o) {
      // A NaN here is an answer and not a failure: an output that no rule fires and that has no
      // DEFAULT gives NaN, and the call still returns true.
      values[o] = crisp_value(rule_base, o, workspace.strengths, method, workspace.scratch);
    }
  } catch (const std::bad_alloc &) {
    fill(values);
    return false;
  }
  return true;
}

} // namespace

bool rule_base_crisp(const RuleBase &rule_base, RuleBaseWorkspace &workspace,
                     std::span<const double> inputs, std::span<double> values,
                     std::optional<RuleMethod> method) noexcept {
  const fuzzy::Controller &c = rule_base.controller;
  // The short way computes each strength where a singleton uses it and leaves workspace.strengths
  // untouched. It is open only where every output is COGS and each rule is a lone term or a MIN of
  // two. singleton_values does not compare the counts, so they are tested here; a mismatch falls
  // through to crisp_by_parts, which answers NaN and false.
  if (workspace.scratch.paired && (!method || *method == RuleMethod::cogs) &&
      inputs.size() == c.inputs.size() && values.size() == c.outputs.size()) {
    return fuzzy::singleton_values(c, inputs, values, workspace.scratch);
  }
  return crisp_by_parts(rule_base, workspace, inputs, values, method);
}

} // namespace FUZZY_BRAKE_ABI
} // namespace fuzzy_brake
