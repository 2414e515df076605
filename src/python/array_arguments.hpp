// The module's boundary with numpy: each argument checked once, as the docs
// promise, before numpy's ufunc machinery takes it.
#pragma once

#include <initializer_list>
#include <string_view>
#include <utility>

#include <pybind11/pybind11.h>

namespace fuzzy_python {

namespace py = pybind11;

// numpy, imported once, when the module is.
const py::module_ &numpy();

// The arguments (speed, distance[, brake]) as a ufunc's inputs. Arrays of
// integers or floats, pandas' Series and nullable columns, masked arrays and
// numpy scalars pass as they are; Python ints of any size become floats (too
// large for a double: OverflowError), lists and tuples arrays. Raises
// TypeError for a value that is no real number (a string, None, a bool, a
// complex number, a list holding a bool), ValueError for shapes that do not
// broadcast and MemoryError for a result larger than any memory, naming the
// arguments.
py::tuple ufunc_arguments(std::initializer_list<std::pair<std::string_view, py::handle>> args);

// The same for any number of values, each named by `names`.
py::tuple ufunc_arguments_named(const py::args &values, const py::list &names);

// A numpy float64 scalar, which a ufunc gives for scalar inputs, as a Python
// float; anything else as it is.
py::object as_float_if_scalar(py::object result);

} // namespace fuzzy_python
