// The Python module fuzzy_brake: the rule base on numpy arrays.
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "array_arguments.hpp"
#include "fuzzy_brake/fuzzy_brake.hpp"
#include "without_gil.hpp"

namespace fuzzy_python {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

double or_nan(std::optional<double> value) noexcept { return value ? *value : nan; }

// The grid's tables, built at the first call that needs them, once per
// process. Built with the GIL held, a few milliseconds once: that orders the
// build against every other call with no lock of the module's own, which a
// fork from another thread could copy held into the child for ever. Never
// destroyed: a daemon thread may still be reading them while the interpreter
// exits, after every static destructor has run.
const fuzzy_brake::GridTables &grid_tables() {
  static const fuzzy_brake::GridTables *tables = nullptr;
  if (tables == nullptr) {
    fuzzy_brake::GridTablesPtr built = fuzzy_brake::build_grid_tables();
    if (!built) {
      throw std::bad_alloc(); // MemoryError; tried again at the next call
    }
    tables = built.release();
  }
  return *tables;
}

py::object total_mui(py::handle speed, py::handle distance, py::handle brake, bool exact) {
  const Operands operands =
      broadcast_operands({{"speed", speed}, {"distance", distance}, {"brake", brake}});
  py::array_t<double> result = result_array(operands);
  double *out = result.mutable_data();
  if (exact) {
    without_gil([&] {
      for_each_element(operands, [out](std::size_t i, const std::array<double, 3> &v) {
        out[i] = or_nan(fuzzy_brake::total_mui(v[0], v[1], v[2]));
      });
    });
  } else {
    const fuzzy_brake::GridTables &tables = grid_tables();
    without_gil([&] {
      for_each_element(operands, [out, &tables](std::size_t i, const std::array<double, 3> &v) {
        out[i] = or_nan(fuzzy_brake::grid_total_mui(tables, v[0], v[1], v[2]));
      });
    });
  }
  return as_result(result, operands);
}

py::tuple rule_outputs(py::handle speed, py::handle distance, py::handle brake, bool exact) {
  const Operands operands =
      broadcast_operands({{"speed", speed}, {"distance", distance}, {"brake", brake}});
  py::array_t<double> rule_1 = result_array(operands);
  py::array_t<double> rule_2 = result_array(operands);
  double *out_1 = rule_1.mutable_data();
  double *out_2 = rule_2.mutable_data();
  const auto store = [out_1, out_2](std::size_t i,
                                    const std::optional<fuzzy_brake::RuleOutputs> &outputs) {
    out_1[i] = outputs ? outputs->rule1.mui_rule : nan;
    out_2[i] = outputs ? outputs->rule2.mui_rule : nan;
  };
  if (exact) {
    without_gil([&] {
      for_each_element(operands, [&store](std::size_t i, const std::array<double, 3> &v) {
        store(i, fuzzy_brake::rule_outputs(v[0], v[1], v[2]));
      });
    });
  } else {
    const fuzzy_brake::GridTables &tables = grid_tables();
    without_gil([&] {
      for_each_element(operands, [&store, &tables](std::size_t i, const std::array<double, 3> &v) {
        store(i, fuzzy_brake::grid_rule_outputs(tables, v[0], v[1], v[2]));
      });
    });
  }
  return py::make_tuple(as_result(rule_1, operands), as_result(rule_2, operands));
}

std::string method_list() {
  std::string list;
  for (const std::string_view name : fuzzy_brake::method_names) {
    list += (list.empty() ? "" : ", ") + std::string(name);
  }
  return list;
}

py::object brake_level(py::handle speed, py::handle distance, const std::string &method_name) {
  const std::optional<fuzzy_brake::Method> method = fuzzy_brake::method_named(method_name);
  if (!method) {
    throw py::value_error("unknown method '" + method_name + "' (" + method_list() + ")");
  }
  const Operands operands = broadcast_operands({{"speed", speed}, {"distance", distance}});
  py::array_t<double> result = result_array(operands);
  double *out = result.mutable_data();
  without_gil([&] {
    for_each_element(operands, [out, method](std::size_t i, const std::array<double, 3> &v) {
      out[i] = or_nan(fuzzy_brake::brake_level(v[0], v[1], *method));
    });
  });
  return as_result(result, operands);
}

py::dict table() {
  const fuzzy_brake::GridTables &tables = grid_tables();
  const auto count = static_cast<py::ssize_t>(fuzzy_brake::grid_points);
  py::array_t<std::int64_t> speed(count);
  py::array_t<std::int64_t> distance(count);
  py::array_t<std::int64_t> brake(count);
  py::array_t<double> rule_1(count);
  py::array_t<double> rule_2(count);
  py::array_t<double> total(count);
  std::int64_t *s = speed.mutable_data();
  std::int64_t *d = distance.mutable_data();
  std::int64_t *b = brake.mutable_data();
  double *r1 = rule_1.mutable_data();
  double *r2 = rule_2.mutable_data();
  double *t = total.mutable_data();
  without_gil([&] {
    const auto points_1 = fuzzy_brake::rule1_points(tables);
    const auto points_2 = fuzzy_brake::rule2_points(tables);
    const auto totals = fuzzy_brake::total_mui_table(tables);
    for (std::size_t n = 0; n < fuzzy_brake::grid_points; ++n) {
      // Grid coordinates: integers from 0 to 1000.
      s[n] = static_cast<std::int64_t>(points_1[n].speed);
      d[n] = static_cast<std::int64_t>(points_1[n].distance);
      b[n] = static_cast<std::int64_t>(points_1[n].brake);
      r1[n] = points_1[n].mui_rule;
      r2[n] = points_2[n].mui_rule;
      t[n] = totals[n];
    }
  });
  py::dict columns;
  columns["speed"] = speed;
  columns["distance"] = distance;
  columns["brake"] = brake;
  columns["rule_1"] = rule_1;
  columns["rule_2"] = rule_2;
  columns["total_mui"] = total;
  return columns;
}

constexpr const char *module_doc = R"(The two-rule fuzzy rule base for braking, on numpy arrays.

Variables: speed 0 to 40, distance 0 to 1000, brake level 0 to 10 (ends included).
Rule 1: if speed is speed_20 (12, 20, 28) and distance is distance_700 (500, 700, 900),
then brake is brake_4 (2, 4, 6). Rule 2: if speed is speed_28 (20, 28, 36) and distance
is distance_500 (300, 500, 700), then brake is brake_5 (3, 5, 7). Each rule's output is
min(speed degree, distance degree) * brake degree; the total is their maximum.

Every answer is the same double that the program fuzzy_brake prints in full
(--full-precision). Arguments are numbers or numpy arrays (any integer or float
dtype, any strides), broadcast together; the result is a float64 array of their
shape, or a float when every argument is a scalar. Where there is no answer
(off the grid, outside a range, no rule firing, NaN) the result is NaN.

The grid's tables (about 54 MB) are built at the first call that needs them.
Long calls release the GIL.)";

constexpr const char *total_mui_doc = R"(total_mui(speed, distance, brake, exact=False)

The combined degree Total_Mui. By default that of the grid point the values
truncate to (toward zero: 24.9 -> 24), as the program's session answers; NaN
off the grid. With exact=True, at the values themselves, as fuzzy_brake --exact
answers; NaN outside the ranges.

>>> fuzzy_brake.total_mui(24.9, 600.7, 4.5)
0.5
>>> fuzzy_brake.total_mui(24.9, 600.7, 4.5, exact=True)
0.3723749999999998)";

constexpr const char *rule_outputs_doc = R"(rule_outputs(speed, distance, brake, exact=False)

Each rule's output, as a tuple (rule_1, rule_2), on the grid or (exact=True)
at the values, as total_mui says; total_mui is their maximum.

>>> fuzzy_brake.rule_outputs(24, 600, 4)
(0.5, 0.25))";

constexpr const char *brake_level_doc = R"(brake_level(speed, distance, method="centroid")

The crisp brake level at a speed and a distance, as fuzzy_brake --crisp
answers: the output set of both rules, B(x) = max(w1 * brake_4(x),
w2 * brake_5(x)), turned into one level by the method: "centroid" (the centre
of B's area), "bisector" (the level that halves B's area), "som" and "lom"
(the smallest and the largest level where B is largest) or "mom" (their mean).
NaN outside the ranges or where no rule fires.

>>> fuzzy_brake.brake_level(22, 650)
4.127450980392157)";

constexpr const char *table_doc = R"(table()

Every grid point as six numpy arrays of 451451 entries, in the order of
fuzzy_brake --table: speed, distance and brake (int64), rule_1, rule_2 and
total_mui (float64). pandas.DataFrame(fuzzy_brake.table()) makes the table.)";

} // namespace

} // namespace fuzzy_python

PYBIND11_MODULE(fuzzy_brake, module) {
  namespace py = pybind11;
  using namespace pybind11::literals;
  module.doc() = fuzzy_python::module_doc;
  // numpy, and pybind11's own handle on its C API, imported now rather than
  // at a first call that may come late in the interpreter's exit.
  fuzzy_python::numpy();
  (void)py::array_t<double>(0);
  module.attr("__version__") = FUZZY_BRAKE_VERSION;
  py::tuple methods(fuzzy_brake::method_names.size());
  for (std::size_t i = 0; i < fuzzy_brake::method_names.size(); ++i) {
    methods[i] = py::str(fuzzy_brake::method_names[i].data(), fuzzy_brake::method_names[i].size());
  }
  module.attr("methods") = methods;
  module.def("total_mui", &fuzzy_python::total_mui, "speed"_a, "distance"_a, "brake"_a,
             py::arg("exact").noconvert() = false, fuzzy_python::total_mui_doc);
  module.def("rule_outputs", &fuzzy_python::rule_outputs, "speed"_a, "distance"_a, "brake"_a,
             py::arg("exact").noconvert() = false, fuzzy_python::rule_outputs_doc);
  module.def("brake_level", &fuzzy_python::brake_level, "speed"_a, "distance"_a,
             "method"_a = "centroid", fuzzy_python::brake_level_doc);
  module.def("table", &fuzzy_python::table, fuzzy_python::table_doc);
}
