// The module's boundary with numpy: arguments taken as float64 arrays and
// broadcast together once, then walked element by element in C++ without the
// GIL and without a Python object per element.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

namespace fuzzy_python {

namespace py = pybind11;

// numpy, imported once, when the module is.
const py::module_ &numpy();

// More than numpy allows (32, or 64 from numpy 2).
inline constexpr std::size_t most_dimensions = 64;

// Up to three arguments, broadcast to one shape; strides in bytes.
struct Operands {
  std::vector<py::ssize_t> shape;
  std::size_t count; // elements in the shape
  std::size_t arity;
  std::array<py::array, 3> arrays;
  std::array<const char *, 3> data; // the first element of each
  std::array<std::vector<py::ssize_t>, 3> strides;
};

// The arguments (speed, distance[, brake]) as float64 arrays broadcast
// together. Raises TypeError for a value that is no real number (a string,
// None, a bool, a complex number) and ValueError for shapes that do not
// broadcast, naming the arguments.
Operands broadcast_operands(std::initializer_list<std::pair<std::string_view, py::handle>> args);

// A new float64 array of the operands' shape, C-contiguous.
py::array_t<double> result_array(const Operands &operands);

// The array, or a Python float when the operands were all scalars.
py::object as_result(const py::array_t<double> &result, const Operands &operands);

using Cursor = std::array<const char *, 3>; // where each operand's current element lies

// The operands' values at `element` of the innermost dimension from `at`.
inline std::array<double, 3> values_at(const Operands &operands, const Cursor &at,
                                       py::ssize_t element) noexcept {
  const std::size_t last = operands.shape.size() - 1;
  std::array<double, 3> values{};
  for (std::size_t a = 0; a < operands.arity; ++a) {
    const py::ssize_t step = operands.shape.empty() ? 0 : operands.strides[a][last];
    std::memcpy(&values[a], at[a] + element * step, sizeof(double)); // a view may be unaligned
  }
  return values;
}

// Moves `at` to the start of the next innermost row, as an odometer over every
// dimension but the last; false after the last row.
inline bool next_row(const Operands &operands, std::array<py::ssize_t, most_dimensions> &index,
                     Cursor &at) noexcept {
  for (std::size_t d = operands.shape.size() < 2 ? 0 : operands.shape.size() - 1; d-- > 0;) {
    for (std::size_t a = 0; a < operands.arity; ++a) {
      at[a] += operands.strides[a][d];
    }
    if (++index[d] < operands.shape[d]) {
      return true;
    }
    for (std::size_t a = 0; a < operands.arity; ++a) {
      at[a] -= operands.strides[a][d] * operands.shape[d];
    }
    index[d] = 0;
  }
  return false;
}

// Calls visit(i, values) for each element in C order, i its index in a
// C-contiguous result and values its arity doubles. Holds no GIL: visit may
// touch no Python object.
template <typename Visit> void for_each_element(const Operands &operands, Visit visit) noexcept {
  if (operands.count == 0) {
    return;
  }
  std::array<py::ssize_t, most_dimensions> index{};
  Cursor at = operands.data;
  const py::ssize_t row = operands.shape.empty() ? 1 : operands.shape.back();
  std::size_t i = 0;
  do {
    for (py::ssize_t k = 0; k < row; ++k, ++i) {
      visit(i, values_at(operands, at, k));
    }
  } while (next_row(operands, index, at));
}

} // namespace fuzzy_python
