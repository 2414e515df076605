#include "array_arguments.hpp"

#include <algorithm>
#include <optional>
#include <pybind11/numpy.h>
#include <string>
#include <vector>

namespace fuzzy_python {

const py::module_ &numpy() {
  // Kept for good: a call from a finalizer late in the interpreter's exit
  // finds numpy here, where an import would find no import system left.
  static const py::module_ *const module = new py::module_(py::module_::import("numpy"));
  return *module;
}

namespace {

[[noreturn]] void refuse(std::string_view name, const std::string &what) {
  throw py::type_error(std::string(name) +
                       " must be a real number or an array of real numbers, not " + what);
}

bool is_bool(py::handle item) {
  return PyBool_Check(item.ptr()) != 0 || py::isinstance(item, numpy().attr("bool_"));
}

bool is_python_int(py::handle item) {
  return PyLong_Check(item.ptr()) != 0 && PyBool_Check(item.ptr()) == 0;
}

// A Python int of any size, as the float it is; one too large for a double
// raises OverflowError.
py::array int_as_float64(std::string_view name, py::handle value) {
  const double x = PyLong_AsDouble(value.ptr());
  if (x == -1.0 && PyErr_Occurred() != nullptr) {
    PyErr_Clear();
    PyErr_SetString(PyExc_OverflowError, (std::string(name) + " is out of range for a double: " +
                                          py::repr(value).cast<std::string>().substr(0, 40) + "...")
                                             .c_str());
    throw py::error_already_set();
  }
  return numpy().attr("asarray")(x);
}

// A list or tuple that numpy read as numbers may have held bools among
// them, which it reads as 0 and 1: refused, as a bool alone is.
void refuse_bools_within(std::string_view name, py::handle value) {
  const py::object items = numpy().attr("asarray")(value, "object").attr("flat");
  for (const py::handle item : items) {
    if (is_bool(item)) {
      refuse(name, "a list holding " + py::repr(item).cast<std::string>());
    }
  }
}

// Objects that are all ints (beyond 64 bits, where numpy keeps them as
// objects) or floats, taken as floats; anything else refused.
py::array objects_as_float64(std::string_view name, const py::array &array) {
  for (const py::handle item : array.attr("flat")) {
    if (!is_python_int(item) && PyFloat_Check(item.ptr()) == 0) {
      refuse(name, "an array holding " + py::repr(item).cast<std::string>());
    }
  }
  return numpy().attr("asarray")(array, "float64");
}

// A real number or an array of them, as float64: integers of any size and
// every float width, not bools, strings, objects or complex numbers.
py::array as_float64(std::string_view name, py::handle value) {
  if (is_python_int(value)) {
    return int_as_float64(name, value);
  }
  py::array array = numpy().attr("asarray")(value);
  const char kind = array.dtype().kind();
  if (kind == 'O' && array.ndim() > 0) {
    return objects_as_float64(name, array);
  }
  if (kind != 'i' && kind != 'u' && kind != 'f') {
    refuse(name, array.ndim() == 0 ? py::repr(value).cast<std::string>()
                                   : "an array of " + py::str(array.dtype()).cast<std::string>());
  }
  if (PyList_Check(value.ptr()) != 0 || PyTuple_Check(value.ptr()) != 0) {
    refuse_bools_within(name, value);
  }
  return numpy().attr("asarray")(array, "float64");
}

// The shape that shapes broadcast to, by numpy's rule, or none; worked out
// here, since numpy refuses shapes that broadcast but are too large with the
// same error as shapes that do not broadcast.
std::optional<std::vector<py::ssize_t>>
broadcast_shape(const std::vector<std::vector<py::ssize_t>> &shapes) {
  std::vector<py::ssize_t> shape;
  for (const std::vector<py::ssize_t> &each : shapes) {
    if (each.size() > shape.size()) {
      shape.insert(shape.begin(), each.size() - shape.size(), 1);
    }
    for (std::size_t i = 0; i < each.size(); ++i) {
      py::ssize_t &kept = shape[shape.size() - each.size() + i];
      if (kept == 1) {
        kept = each[i];
      } else if (each[i] != 1 && each[i] != kept) {
        return std::nullopt;
      }
    }
  }
  return shape;
}

// True when a float64 result of that shape could not even be addressed.
bool too_large(const std::vector<py::ssize_t> &shape) {
  if (std::find(shape.begin(), shape.end(), 0) != shape.end()) {
    return false;
  }
  std::size_t bytes = sizeof(double);
  for (const py::ssize_t extent : shape) {
    const auto n = static_cast<std::size_t>(extent);
    if (bytes > static_cast<std::size_t>(PY_SSIZE_T_MAX) / n) {
      return true;
    }
    bytes *= n;
  }
  return false;
}

std::string shape_text(const std::vector<py::ssize_t> &shape) {
  std::string text = "(";
  for (const py::ssize_t extent : shape) {
    text += std::to_string(extent) + (shape.size() == 1 ? "," : ", ");
  }
  if (shape.size() > 1) {
    text.resize(text.size() - 2);
  }
  return text + ")";
}

std::vector<py::ssize_t> shape_of(py::handle value) {
  if (!py::hasattr(value, "shape")) {
    return {}; // a Python float
  }
  std::vector<py::ssize_t> shape;
  for (const py::handle extent : value.attr("shape")) {
    shape.push_back(extent.cast<py::ssize_t>());
  }
  return shape;
}

char kind_of(py::handle dtype) {
  const py::object kind = dtype.attr("kind");
  return py::isinstance<py::str>(kind) ? kind.cast<std::string>().front() : '?';
}

// One argument as the ufunc is to take it: numbers numpy casts itself (any
// integer or float dtype, in arrays and in pandas' or anyone's array types)
// pass unchanged, with their index and mask; what numpy would read in a way
// the docs refuse (a bool, an int beyond 64 bits, a list holding bools) is
// read or refused here.
py::object ufunc_argument(std::string_view name, py::handle value) {
  if (is_bool(value)) {
    refuse(name, py::repr(value).cast<std::string>());
  }
  if (is_python_int(value)) {
    return int_as_float64(name, value);
  }
  if (PyFloat_Check(value.ptr()) != 0) {
    return py::reinterpret_borrow<py::object>(value);
  }
  const bool numpy_typed = py::isinstance(value, numpy().attr("ndarray")) ||
                           py::isinstance(value, numpy().attr("generic"));
  if (numpy_typed || (py::hasattr(value, "__array_ufunc__") && py::hasattr(value, "dtype"))) {
    const char kind = kind_of(value.attr("dtype"));
    if (kind == 'i' || kind == 'u' || kind == 'f') {
      return py::reinterpret_borrow<py::object>(value);
    }
    if (kind == 'b') {
      refuse(name, "an array of bool");
    }
    if (!numpy_typed) {
      return py::reinterpret_borrow<py::object>(value); // its own __array_ufunc__ decides
    }
  }
  return as_float64(name, value);
}

} // namespace

namespace {

py::tuple checked_arguments(const std::vector<std::pair<std::string, py::handle>> &args) {
  py::tuple converted(args.size());
  std::vector<std::vector<py::ssize_t>> shapes;
  for (std::size_t a = 0; a < args.size(); ++a) {
    converted[a] = ufunc_argument(args[a].first, args[a].second);
    shapes.push_back(shape_of(converted[a]));
  }
  const std::optional<std::vector<py::ssize_t>> shape = broadcast_shape(shapes);
  if (!shape) {
    std::string names;
    std::string texts;
    for (std::size_t a = 0; a < args.size(); ++a) {
      names += (a == 0 ? "" : a + 1 == args.size() ? " and " : ", ") + args[a].first;
      texts += (a == 0 ? "" : ", ") + shape_text(shapes[a]);
    }
    throw py::value_error(names + " do not broadcast together: shapes " + texts);
  }
  if (too_large(*shape)) {
    PyErr_SetString(PyExc_MemoryError,
                    ("a result of shape " + shape_text(*shape) + " fits in no memory").c_str());
    throw py::error_already_set();
  }
  return converted;
}

} // namespace

py::tuple ufunc_arguments(std::initializer_list<std::pair<std::string_view, py::handle>> args) {
  std::vector<std::pair<std::string, py::handle>> named;
  for (const auto &[name, value] : args) {
    named.emplace_back(std::string(name), value);
  }
  return checked_arguments(named);
}

py::tuple ufunc_arguments_named(const py::args &values, const py::list &names) {
  if (values.size() != names.size()) {
    throw py::type_error("expected " + std::to_string(names.size()) + " values, got " +
                         std::to_string(values.size()));
  }
  std::vector<std::pair<std::string, py::handle>> named;
  for (std::size_t a = 0; a < values.size(); ++a) {
    named.emplace_back(names[a].cast<std::string>(), values[a]);
  }
  return checked_arguments(named);
}

py::object as_float_if_scalar(py::object result) {
  if (Py_IS_TYPE(result.ptr(), reinterpret_cast<PyTypeObject *>(numpy().attr("float64").ptr())) !=
      0) {
    return py::float_(result.cast<double>());
  }
  return result;
}

} // namespace fuzzy_python
