#include "array_arguments.hpp"

#include <string>

namespace fuzzy_python {

namespace {

std::string shape_text(const py::array &array) {
  return py::str(array.attr("shape")).cast<std::string>();
}

// A real number or an array of them, as float64: integers and every float
// width, not bools, strings, objects or complex numbers.
py::array as_float64(std::string_view name, py::handle value) {
  const py::module_ numpy = py::module_::import("numpy");
  py::array array = numpy.attr("asarray")(value);
  const char kind = array.dtype().kind();
  if (kind != 'i' && kind != 'u' && kind != 'f') {
    throw py::type_error(
        std::string(name) + " must be a real number or an array of real numbers, not " +
        (array.ndim() == 0 ? py::repr(value).cast<std::string>()
                           : "an array of " + py::str(array.dtype()).cast<std::string>()));
  }
  return numpy.attr("asarray")(array, "float64");
}

} // namespace

Operands broadcast_operands(std::initializer_list<std::pair<std::string_view, py::handle>> args) {
  Operands operands{};
  operands.arity = args.size();
  py::list converted;
  for (const auto &[name, value] : args) {
    converted.append(as_float64(name, value));
  }
  py::list views;
  try {
    views = py::module_::import("numpy").attr("broadcast_arrays")(*converted);
  } catch (const py::error_already_set &error) {
    if (!error.matches(PyExc_ValueError)) {
      throw;
    }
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
