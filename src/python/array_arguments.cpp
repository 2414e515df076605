#include "array_arguments.hpp"

#include <algorithm>
#include <optional>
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

std::string shape_text(const py::array &array) {
  return py::str(array.attr("shape")).cast<std::string>();
}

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

// The shape the arrays broadcast to, by numpy's rule, or none; worked out
// here, since numpy refuses shapes that broadcast but are too large with the
// same error as shapes that do not broadcast.
std::optional<std::vector<py::ssize_t>> broadcast_shape(const py::list &arrays) {
  std::vector<py::ssize_t> shape;
  for (const py::handle item : arrays) {
    const auto array = py::reinterpret_borrow<py::array>(item);
    const auto ndim = static_cast<std::size_t>(array.ndim());
    if (ndim > shape.size()) {
      shape.insert(shape.begin(), ndim - shape.size(), 1);
    }
    for (std::size_t i = 0; i < ndim; ++i) {
      const py::ssize_t extent = array.shape(static_cast<py::ssize_t>(i));
      py::ssize_t &kept = shape[shape.size() - ndim + i];
      if (kept == 1) {
        kept = extent;
      } else if (extent != 1 && extent != kept) {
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

} // namespace

Operands broadcast_operands(std::initializer_list<std::pair<std::string_view, py::handle>> args) {
  Operands operands{};
  operands.arity = args.size();
  py::list converted;
  for (const auto &[name, value] : args) {
    converted.append(as_float64(name, value));
  }
  const std::optional<std::vector<py::ssize_t>> shape = broadcast_shape(converted);
  if (!shape) {
    std::string names;
    std::string shapes;
    std::size_t a = 0;
    for (const auto &[name, value] : args) {
      names += (a == 0 ? "" : a + 1 == args.size() ? " and " : ", ") + std::string(name);
      shapes += (a == 0 ? "" : ", ") + shape_text(converted[a].cast<py::array>());
      ++a;
    }
    throw py::value_error(names + " do not broadcast together: shapes " + shapes);
  }
  if (too_large(*shape)) {
    std::string text = "(";
    for (const py::ssize_t extent : *shape) {
      text += std::to_string(extent) + ", ";
    }
    PyErr_SetString(
        PyExc_MemoryError,
        ("a result of shape " + text.substr(0, text.size() - 2) + ") fits in no memory").c_str());
    throw py::error_already_set();
  }
  const py::list views = numpy().attr("broadcast_arrays")(*converted);
  for (std::size_t a = 0; a < operands.arity; ++a) {
    auto view = views[a].cast<py::array>();
    if (a == 0) {
      if (static_cast<std::size_t>(view.ndim()) > most_dimensions) {
        throw py::value_error("more than " + std::to_string(most_dimensions) + " dimensions");
      }
      operands.shape.assign(view.shape(), view.shape() + view.ndim());
    }
    operands.strides[a].assign(view.strides(), view.strides() + view.ndim());
    operands.data[a] = static_cast<const char *>(view.data());
    operands.arrays[a] = std::move(view);
  }
  operands.count = 1;
  for (const py::ssize_t extent : operands.shape) {
    operands.count *= static_cast<std::size_t>(extent);
  }
  return operands;
}

py::array_t<double> result_array(const Operands &operands) {
  return py::array_t<double>(operands.shape);
}

py::object as_result(const py::array_t<double> &result, const Operands &operands) {
  if (operands.shape.empty()) {
    return py::float_(*result.data());
  }
  return result;
}

} // namespace fuzzy_python
