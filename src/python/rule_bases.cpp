/*
 * Gives Python a handle on a rule base that was read from text, read from a file or built in, and
 * turns its parts into plain tuples and lists. Both readers end in reading_result, so the caller
 * gets either a _RuleBase or a list of errors and tells them apart by type. The handle shares
 * ownership with the ufuncs made from it, so a ufunc may outlive its handle. Method names and
 * RuleMethod are matched by position in both directions.
 */
#include "rule_bases.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "array_arguments.hpp"
#include "fuzzy_brake/rule_base.hpp"
#include "ufuncs.hpp"

namespace fuzzy_python {

namespace {

struct RuleBaseObject {
  std::shared_ptr<const fuzzy_brake::RuleBase> rule_base;
};

// The rule base, or a list of its errors as (line, column, message).
py::object reading_result(fuzzy_brake::RuleBaseReading reading) {
  if (reading.rule_base) {
    // release() ends the reading's ownership, so the shared_ptr becomes the owner. It needs
    // RuleBaseDeleter passed along, since it would otherwise call plain delete.
    return py::cast(RuleBaseObject{std::shared_ptr<const fuzzy_brake::RuleBase>(
        reading.rule_base.release(), fuzzy_brake::RuleBaseDeleter{})});
  }
  py::list errors;
  for (const fuzzy_brake::RuleBaseError &e : reading.errors) {
    errors.append(py::make_tuple(e.line, e.column, e.message));
  }
  return errors;
}

py::tuple variable(const fuzzy_brake::RuleBaseVariable &v) {
  py::tuple terms(v.terms.size());
  for (std::size_t i = 0; i < v.terms.size(); ++i) {
    terms[i] = v.terms[i];
  }
  return py::make_tuple(v.name, v.has_range, v.low, v.high, terms);
}

// A name's position is its RuleMethod value, so the order here must follow the enum: value 4 is
// listed as "lom", and "lom" is read back as value 4.
constexpr std::array<const char *, 6> method_names{"centroid", "bisector", "mom",
                                                   "som",      "lom",      "cogs"};

// The match is exact and case-sensitive: "mom" stops at i = 2 and gives the enum's value 2, while
// "MOM" gives nullopt, which ufunc turns into a ValueError.
std::optional<fuzzy_brake::RuleMethod> method_named(const std::string &name) {
  for (std::size_t i = 0; i < method_names.size(); ++i) {
    if (name == method_names[i]) {
      return static_cast<fuzzy_brake::RuleMethod>(i);
    }
  }
  return std::nullopt;
}

} // namespace

void add_rule_bases(py::module_ &module) {
  py::class_<RuleBaseObject>(module, "_RuleBase")
      .def_property_readonly("inputs",
                             [](const RuleBaseObject &r) {
                               py::list inputs;
                               for (const auto &v : fuzzy_brake::rule_base_inputs(*r.rule_base)) {
                                 inputs.append(variable(v));
                               }
                               return inputs;
                             })
      .def_property_readonly(
          "outputs",
          [](const RuleBaseObject &r) {
            py::list outputs;
            for (const auto &o : fuzzy_brake::rule_base_outputs(*r.rule_base)) {
              // None marks an output without a default, which keeps it distinct from a default of
              // 0.0.
              outputs.append(py::make_tuple(
                  variable(o.variable), method_names[static_cast<std::size_t>(o.method)],
                  o.has_default ? py::object(py::float_(o.default_value)) : py::none()));
            }
            return outputs;
          })
      .def("ufunc", [](const RuleBaseObject &r, bool crisp, const std::string &method,
                       const std::string &name) {
        // "" is each output's own method; another name, not one of the methods, is refused.
        std::optional<fuzzy_brake::RuleMethod> chosen;
        if (!method.empty()) {
          chosen = method_named(method);
          if (!chosen) {
            throw py::value_error("unknown method '" + method +
                                  "' (centroid, bisector, mom, som, lom, cogs)");
          }
        }
        return rule_base_ufunc(r.rule_base, crisp, chosen, name);
      });
  module.def("_read_rule_text", [](const std::string &text) {
    return reading_result(fuzzy_brake::read_rule_base(text));
  });
  module.def("_read_rule_file", [](const std::string &path) {
    return reading_result(fuzzy_brake::read_rule_base_file(path));
  });
  module.def("_builtin_rule_base", [] {
    // The built-in is never destroyed: shared with a deleter that does nothing.
    return RuleBaseObject{std::shared_ptr<const fuzzy_brake::RuleBase>(
        &fuzzy_brake::builtin_rule_base(), [](const fuzzy_brake::RuleBase *) {})};
  });
  // Python passes the names first and the values after them; the helper takes them the other way
  // round.
  module.def("_checked", [](const py::list &names, const py::args &values) {
    return ufunc_arguments_named(values, names);
  });
}

} // namespace fuzzy_python
