// The rule base as numpy ufuncs: one float64 loop each, over strided 1-d
// runs, with numpy doing the rest (casting other dtypes, broadcasting, out=,
// where=, dtype=, and the __array_ufunc__ of pandas and masked arrays).
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include <pybind11/pybind11.h>

#include "fuzzy_brake/rule_base.hpp"

namespace fuzzy_python {

namespace py = pybind11;

struct Ufuncs {
  py::object total_mui; // at the grid point the values truncate to
  py::object total_mui_exact;
  py::object rule_outputs; // two outputs: rule 1's and rule 2's
  py::object rule_outputs_exact;
  std::array<py::object, 5> brake_level; // indexed by fuzzy_brake::Method
};

// Made at the first call, when the module is imported, with numpy's C API;
// kept for good, as numpy keeps its own.
const Ufuncs &ufuncs();

// A ufunc of a rule base: its inputs (and, for degrees, each output's value)
// in, one result for each output out; it shares the rule base.
py::object rule_base_ufunc(std::shared_ptr<const fuzzy_brake::RuleBase> kept, bool crisp,
                           std::optional<fuzzy_brake::RuleMethod> method, const std::string &name);

} // namespace fuzzy_python
