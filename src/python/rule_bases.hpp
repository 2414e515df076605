// The module's rule bases: a rule file's, or the built-in one, as an object
// of the module's own, which its Python class RuleBase wraps.
#pragma once

#include <pybind11/pybind11.h>

namespace fuzzy_python {

namespace py = pybind11;

// Adds _RuleBase and the functions that read one to the module.
void add_rule_bases(py::module_ &module);

} // namespace fuzzy_python
