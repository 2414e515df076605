// The Python module fuzzy_brake: the rule base on numpy arrays.
#include <cstdint>

#include <pybind11/eval.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "array_arguments.hpp"
#include "functions_source.hpp"
#include "fuzzy_brake/fuzzy_brake.hpp"
#include "grid_tables.hpp"
#include "rule_bases.hpp"
#include "ufuncs.hpp"
#include "without_gil.hpp"

namespace fuzzy_python {

namespace {

// The values of a function of two or three (speed, distance[, brake]),
// checked and made ready for its ufunc.
py::tuple arguments(const py::args &values) {
  // The caller must give at least two values. A count other than 3 takes the two-value path below,
  // which reads the first two and nothing after them.
  if (values.size() == 3) {
    return ufunc_arguments({{"speed", values[0]}, {"distance", values[1]}, {"brake", values[2]}});
  }
  return ufunc_arguments({{"speed", values[0]}, {"distance", values[1]}});
}

// Builds six parallel columns in which index n is the same grid point. At 451451 entries of 8
// bytes each, they take about 21.7 MB on top of the grid's own tables.
py::dict table() {
  // Fetched first, with the GIL still held: where the tables do not fit, std::bad_alloc leaves
  // here as Python's MemoryError before any column is allocated. The reference stays good without
  // the GIL, since the tables are never freed once stored.
  const fuzzy_brake::GridTables &tables = grid_tables();
  const auto count = static_cast<py::ssize_t>(fuzzy_brake::grid_points);
  // numpy leaves these arrays uninitialised, so the loop below has to write every entry of all
  // six.
  py::array_t<std::int64_t> speed(count);
  py::array_t<std::int64_t> distance(count);
  py::array_t<std::int64_t> brake(count);
  py::array_t<double> rule_1(count);
  py::array_t<double> rule_2(count);
  py::array_t<double> total(count);
  // The raw pointers are taken while the GIL is held, because mutable_data reads the array object.
  // The loop then touches plain memory and no Python object.
  std::int64_t *s = speed.mutable_data();
  std::int64_t *d = distance.mutable_data();
  std::int64_t *b = brake.mutable_data();
  double *r1 = rule_1.mutable_data();
  double *r2 = rule_2.mutable_data();
  double *t = total.mutable_data();
  // No other thread can see the new arrays until they are returned, so filling them without the
  // GIL races with nothing.
  without_gil([&] {
    // The coordinates are read from rule 1's points alone, which relies on all three sequences
    // listing the grid points in one order.
    const auto points_1 = fuzzy_brake::rule1_points(tables);
    const auto points_2 = fuzzy_brake::rule2_points(tables);
    const auto totals = fuzzy_brake::total_mui_table(tables);
    for (std::size_t n = 0; n < fuzzy_brake::grid_points; ++n) {
      // Grid coordinates: integers from 0 to 1000.
      s[n] = static_cast<std::int64_t>(points_1[n].speed);
      // The coordinates are whole numbers held as doubles, so the cast drops no fraction.
      d[n] = static_cast<std::int64_t>(points_1[n].distance);
      b[n] = static_cast<std::int64_t>(points_1[n].brake);
      r1[n] = points_1[n].mui_rule;
      r2[n] = points_2[n].mui_rule;
      t[n] = totals[n];
    }
  });
  // A dict keeps its insertion order, so the order of these lines is the order of the columns in a
  // DataFrame made from it.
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
(--full-precision). Each function calls a numpy ufunc (fuzzy_brake.ufuncs),
so arguments are taken as numpy takes them: numbers, numpy arrays (any integer
or float dtype, any strides), pandas Series and frames, nullable columns
(Float64, Int64) and masked arrays, broadcast together. The result is a
float64 array of their shape, a Series with their index, NA where a value is
missing and masked where one is masked; a float when every argument is a
scalar. Every ufunc option is taken too: out=, where=, dtype=, casting=,
order=, subok=. Beyond what numpy does, a Python int of any size is read as
the float it is, and a bool, alone, in an array or in a list, is refused with
TypeError. Where there is no answer (off the grid, outside a range, no rule
firing, NaN) the result is NaN, with no warning.

The ufuncs themselves, in fuzzy_brake.ufuncs, name their options: total_mui
and total_mui_exact, rule_outputs and rule_outputs_exact, brake_level_centroid,
brake_level_bisector, brake_level_mom, brake_level_som and brake_level_lom.
Each has one loop, float64, so that every answer is the double the program
prints: dtype= takes float64, and a float32 result comes from out= of float32.

The grid's tables (about 54 MB) are built at the first call that needs them.
Long calls release the GIL.)";

// The count is 41 speeds * 1001 distances * 11 brake levels = 451451, both ends of each range
// included. It is written out by hand here, so a change to a range has to be repeated in this
// text.
constexpr const char *table_doc = R"(table()

Every grid point as six numpy arrays of 451451 entries, in the order of
fuzzy_brake --table: speed, distance and brake (int64), rule_1, rule_2 and
total_mui (float64). pandas.DataFrame(fuzzy_brake.table()) makes the table.)";

constexpr const char *ufuncs_doc = R"(The module's functions as the numpy ufuncs they call.

total_mui and total_mui_exact, rule_outputs and rule_outputs_exact (two
outputs), and brake_level_centroid, _bisector, _mom, _som and _lom: one
float64 loop each, the options of fuzzy_brake's functions (exact=, method=)
chosen by the name. They take what numpy takes, and bools are refused; a
Python int beyond 64 bits or a list holding a bool is read as numpy reads it,
where fuzzy_brake's own functions take the int's value and refuse the bool.
A grid ufunc called before any of the module's functions builds the grid's
tables in its first loop; where they do not fit in memory, it answers NaN
with numpy's RuntimeWarning, where fuzzy_brake.total_mui raises MemoryError.)";

} // namespace

} // namespace fuzzy_python

// Runs at import. An exception from any step makes the import fail, and the steps are ordered so
// that the Python source at the end finds everything set before it.
PYBIND11_MODULE(fuzzy_brake, module) {
  namespace py = pybind11;
  using namespace pybind11::literals;
  module.doc() = fuzzy_python::module_doc;
  // numpy, and pybind11's own handle on its C API, imported now rather than
  // at a first call that may come late in the interpreter's exit.
  fuzzy_python::numpy();
  (void)py::array_t<double>(0);
  (void)fuzzy_python::ufuncs();
  module.attr("__version__") = FUZZY_BRAKE_VERSION;
  // The tuple starts with empty slots, so each one is filled before Python code can see it.
  py::tuple methods(fuzzy_brake::method_names.size());
  for (std::size_t i = 0; i < fuzzy_brake::method_names.size(); ++i) {
    // Built from pointer and length, so the name needs no terminating null.
    methods[i] = py::str(fuzzy_brake::method_names[i].data(), fuzzy_brake::method_names[i].size());
  }
  module.attr("methods") = methods;
  module.def("table", &fuzzy_python::table, fuzzy_python::table_doc);
  module.def("_arguments", &fuzzy_python::arguments);
  // Called for its effect: it builds the tables if they are not yet there, with the GIL held, so
  // that a refusal raises MemoryError. The reference is dropped, and Python gets None.
  module.def("_build_grid_tables", [] { (void)fuzzy_python::grid_tables(); });
  py::module_ raw = module.def_submodule("ufuncs", fuzzy_python::ufuncs_doc);
  const fuzzy_python::Ufuncs &made = fuzzy_python::ufuncs();
  for (const py::object &ufunc :
       {made.total_mui, made.total_mui_exact, made.rule_outputs, made.rule_outputs_exact}) {
    // The attribute's name is the ufunc's own __name__, so the two cannot differ.
    raw.attr(ufunc.attr("__name__")) = ufunc;
  }
  for (const py::object &ufunc : made.brake_level) {
    raw.attr(ufunc.attr("__name__")) = ufunc;
  }
  fuzzy_python::add_rule_bases(module);
  module.attr("_float64") = fuzzy_python::numpy().attr("float64");
  module.attr("_bool_") = fuzzy_python::numpy().attr("bool_");
  // Run with the module's dict as its globals: what the source defines becomes an attribute of the
  // module, and it can use the names set above, underscored ones included. It comes last because
  // its top-level code can see only what is already there.
  py::exec(fuzzy_python::functions_source, module.attr("__dict__"));
}
