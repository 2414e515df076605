#include "ufuncs.hpp"

#include <cfenv>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#include <numpy/arrayobject.h>
#include <numpy/ufuncobject.h>

#include "fuzzy_brake/fuzzy_brake.hpp"
#include "grid_tables.hpp"

namespace fuzzy_python {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

double or_nan(std::optional<double> value) noexcept { return value ? *value : nan; }

// numpy hands a loop aligned data for the dtypes it registered, but a copy
// costs nothing and holds for any pointer.
double load(const char *at) noexcept {
  double value = 0.0;
  std::memcpy(&value, at, sizeof value);
  return value;
}

void store(char *at, double value) noexcept { std::memcpy(at, &value, sizeof value); }

// Runs a loop and leaves the floating-point flags as it found them: NaN in,
// NaN out is an answer here, and the comparisons that find it out of range
// raise "invalid", which numpy would report as a RuntimeWarning.
template <typename Loop> void keeping_flags(Loop loop) noexcept {
  std::fexcept_t flags{};
  (void)std::fegetexceptflag(&flags, FE_ALL_EXCEPT);
  loop();
  (void)std::fesetexceptflag(&flags, FE_ALL_EXCEPT);
}

// The grid's tables for a loop: the module's functions build them before
// they call a ufunc, with MemoryError where they cannot; a ufunc called alone
// builds them in its first loop, and where they do not fit answers NaN and
// raises "invalid", which numpy reports as a RuntimeWarning.
template <bool on_grid> const fuzzy_brake::GridTables *loop_tables() noexcept {
  if constexpr (on_grid) {
    return grid_tables_or_none();
  }
  return nullptr;
}

void warn_without_tables() noexcept { (void)std::feraiseexcept(FE_INVALID); }

double grid_total_mui(const fuzzy_brake::GridTables *tables, double speed, double distance,
                      double brake) noexcept {
  return tables == nullptr ? nan
                           : or_nan(fuzzy_brake::grid_total_mui(*tables, speed, distance, brake));
}

double exact_total_mui(const fuzzy_brake::GridTables * /*none*/, double speed, double distance,
                       double brake) noexcept {
  return or_nan(fuzzy_brake::total_mui(speed, distance, brake));
}

// ---- The loops: args holds the inputs' and then the outputs' pointers,
// steps their strides in bytes, dimensions[0] the run's length. ----

using Degree = double(const fuzzy_brake::GridTables *, double, double, double) noexcept;

template <Degree degree, bool on_grid>
void degree_loop(char **args, const npy_intp *dimensions, const npy_intp *steps, void * /*data*/) {
  const fuzzy_brake::GridTables *tables = loop_tables<on_grid>();
  keeping_flags([&] {
    const npy_intp n = dimensions[0];
    const char *speed = args[0];
    const char *distance = args[1];
    const char *brake = args[2];
    char *out = args[3];
    for (npy_intp i = 0; i < n; ++i) {
      store(out, degree(tables, load(speed), load(distance), load(brake)));
      speed += steps[0];
      distance += steps[1];
      brake += steps[2];
      out += steps[3];
    }
  });
  if (on_grid && tables == nullptr) {
    warn_without_tables();
  }
}

std::optional<fuzzy_brake::RuleOutputs> grid_rule_outputs(const fuzzy_brake::GridTables *tables,
                                                          double speed, double distance,
                                                          double brake) noexcept {
  if (tables == nullptr) {
    return std::nullopt;
  }
  return fuzzy_brake::grid_rule_outputs(*tables, speed, distance, brake);
}

std::optional<fuzzy_brake::RuleOutputs> exact_rule_outputs(const fuzzy_brake::GridTables * /*none*/,
                                                           double speed, double distance,
                                                           double brake) noexcept {
  return fuzzy_brake::rule_outputs(speed, distance, brake);
}

using Outputs = std::optional<fuzzy_brake::RuleOutputs>(const fuzzy_brake::GridTables *, double,
                                                        double, double) noexcept;

template <Outputs outputs, bool on_grid>
void outputs_loop(char **args, const npy_intp *dimensions, const npy_intp *steps, void * /*data*/) {
  const fuzzy_brake::GridTables *tables = loop_tables<on_grid>();
  keeping_flags([&] {
    const npy_intp n = dimensions[0];
    const char *speed = args[0];
    const char *distance = args[1];
    const char *brake = args[2];
    char *rule_1 = args[3];
    char *rule_2 = args[4];
    for (npy_intp i = 0; i < n; ++i) {
      const std::optional<fuzzy_brake::RuleOutputs> both =
          outputs(tables, load(speed), load(distance), load(brake));
      store(rule_1, both ? both->rule1.mui_rule : nan);
      store(rule_2, both ? both->rule2.mui_rule : nan);
      speed += steps[0];
      distance += steps[1];
      brake += steps[2];
      rule_1 += steps[3];
      rule_2 += steps[4];
    }
  });
  if (on_grid && tables == nullptr) {
    warn_without_tables();
  }
}

template <fuzzy_brake::Method method>
void level_loop(char **args, const npy_intp *dimensions, const npy_intp *steps, void * /*data*/) {
  keeping_flags([&] {
    const npy_intp n = dimensions[0];
    const char *speed = args[0];
    const char *distance = args[1];
    char *out = args[2];
    for (npy_intp i = 0; i < n; ++i) {
      store(out, or_nan(fuzzy_brake::brake_level(load(speed), load(distance), method)));
      speed += steps[0];
      distance += steps[1];
      out += steps[2];
    }
  });
}

// ---- Type resolution: numpy's own, after two checks of the module's. ----

// The bool refused, by the argument's name where the ufunc is the module's
// own, by its place otherwise.
bool refuses_bools(PyArrayObject **operands, int inputs, bool named) {
  static constexpr std::array<const char *, 3> names{"speed", "distance", "brake"};
  for (int i = 0; i < inputs; ++i) {
    if (PyArray_DESCR(operands[i])->type_num == NPY_BOOL) {
      const std::string name = named && i < 3 ? std::string(names[static_cast<std::size_t>(i)])
                                              : "argument " + std::to_string(i + 1);
      PyErr_SetString(PyExc_TypeError,
                      (name + " must be a real number or an array of real numbers, not an "
                              "array of bool")
                          .c_str());
      return true;
    }
  }
  return false;
}

int resolve_types(PyUFuncObject *ufunc, NPY_CASTING casting, PyArrayObject **operands,
                  PyObject *type_tup, PyArray_Descr **out_dtypes) {
  if (refuses_bools(operands, ufunc->nin, true)) {
    return -1;
  }
  return PyUFunc_DefaultTypeResolver(ufunc, casting, operands, type_tup, out_dtypes);
}

int resolve_rule_base_types(PyUFuncObject *ufunc, NPY_CASTING casting, PyArrayObject **operands,
                            PyObject *type_tup, PyArray_Descr **out_dtypes) {
  if (refuses_bools(operands, ufunc->nin, false)) {
    return -1;
  }
  return PyUFunc_DefaultTypeResolver(ufunc, casting, operands, type_tup, out_dtypes);
}

// ---- Making them ----

template <std::size_t operands> struct Signature {
  std::array<PyUFuncGenericFunction, 1> loops;
  std::array<void *, 1> data{nullptr};
  std::array<char, operands> types{};
};

template <std::size_t operands>
py::object make_ufunc(Signature<operands> &signature, int inputs, const char *name, const char *doc,
                      PyUFunc_TypeResolutionFunc *resolver) {
  signature.types.fill(static_cast<char>(NPY_DOUBLE));
  PyObject *made = PyUFunc_FromFuncAndData(
      signature.loops.data(), signature.data.data(), signature.types.data(), 1, inputs,
      static_cast<int>(operands) - inputs, PyUFunc_None, name, doc, 0);
  if (made == nullptr) {
    throw py::error_already_set();
  }
  reinterpret_cast<PyUFuncObject *>(made)->type_resolver = resolver;
  return py::reinterpret_steal<py::object>(made);
}

// numpy keeps pointers to these for the ufuncs' lives, which is for good.
Signature<4> grid_degree{{&degree_loop<grid_total_mui, true>}};
Signature<4> exact_degree{{&degree_loop<exact_total_mui, false>}};
Signature<5> grid_outputs{{&outputs_loop<grid_rule_outputs, true>}};
Signature<5> exact_outputs{{&outputs_loop<exact_rule_outputs, false>}};
std::array<Signature<3>, 5> levels{{{{&level_loop<fuzzy_brake::Method::centroid>}},
                                    {{&level_loop<fuzzy_brake::Method::bisector>}},
                                    {{&level_loop<fuzzy_brake::Method::mom>}},
                                    {{&level_loop<fuzzy_brake::Method::som>}},
                                    {{&level_loop<fuzzy_brake::Method::lom>}}}};

void import_numpy_api() {
  if (_import_array() < 0 || _import_umath() < 0) {
    throw py::error_already_set();
  }
}

Ufuncs *make_ufuncs() {
  import_numpy_api();
  auto *made = new Ufuncs{
      make_ufunc(grid_degree, 3, "total_mui",
                 "total_mui(speed, distance, brake, /, out=None, *, where=True, ...)\n\n"
                 "Total_Mui at the grid point the values truncate to.",
                 &resolve_types),
      make_ufunc(exact_degree, 3, "total_mui_exact",
                 "total_mui_exact(speed, distance, brake, /, out=None, *, where=True, ...)\n\n"
                 "Total_Mui at the values themselves.",
                 &resolve_types),
      make_ufunc(grid_outputs, 3, "rule_outputs",
                 "rule_outputs(speed, distance, brake[, out1, out2], / [, out=(None, None)], "
                 "*, where=True, ...)\n\nEach rule's output at the grid point.",
                 &resolve_types),
      make_ufunc(exact_outputs, 3, "rule_outputs_exact",
                 "rule_outputs_exact(speed, distance, brake[, out1, out2], / [, out=(None, "
                 "None)], *, where=True, ...)\n\nEach rule's output at the values.",
                 &resolve_types),
      {}};
  for (std::size_t m = 0; m < levels.size(); ++m) {
    static std::array<std::string, 5> names;
    static std::array<std::string, 5> docs;
    names[m] = "brake_level_" + std::string(fuzzy_brake::method_names[m]);
    docs[m] = names[m] +
              "(speed, distance, /, out=None, *, where=True, ...)\n\nThe crisp brake "
              "level by the method " +
              std::string(fuzzy_brake::method_names[m]) + ".";
    made->brake_level[m] =
        make_ufunc(levels[m], 2, names[m].c_str(), docs[m].c_str(), &resolve_types);
  }
  return made;
}

// What a rule base's ufunc carries: the rule base, what it answers, and the
// arrays numpy keeps pointers to for the ufunc's life.
struct RuleBaseLoop {
  const fuzzy_brake::RuleBase *rule_base;
  // Shares the rule base with its Python object, which may go first; no
  // Python object here, so that no cycle holds either.
  std::shared_ptr<const fuzzy_brake::RuleBase> kept;
  bool crisp;
  std::optional<fuzzy_brake::RuleMethod> method;
  std::size_t inputs;
  std::size_t values_in; // the inputs, and for degrees each output's value
  std::size_t outputs;
  std::array<PyUFuncGenericFunction, 1> loops;
  std::array<void *, 1> data;
  std::vector<char> types;
  std::string name;
};

void evaluate_run(const RuleBaseLoop &loop, fuzzy_brake::RuleBaseWorkspace &workspace, char **args,
                  npy_intp n, const npy_intp *steps, std::vector<double> &in,
                  std::vector<double> &out) {
  for (npy_intp i = 0; i < n; ++i) {
    for (std::size_t a = 0; a < loop.values_in; ++a) {
      in[a] = load(args[a] + i * steps[a]);
    }
    if (loop.crisp) {
      fuzzy_brake::rule_base_crisp(*loop.rule_base, workspace, in, out, loop.method);
    } else {
      const std::span<const double> values = in;
      fuzzy_brake::rule_base_degrees(*loop.rule_base, workspace, values.first(loop.inputs),
                                     values.subspan(loop.inputs), out);
    }
    for (std::size_t o = 0; o < loop.outputs; ++o) {
      store(args[loop.values_in + o] + i * steps[loop.values_in + o], out[o]);
    }
  }
}

// One run: a workspace of its own, so that many threads may share the ufunc.
// Where memory is refused, NaN and numpy's "invalid value" warning.
void rule_base_loop(char **args, const npy_intp *dimensions, const npy_intp *steps, void *data) {
  const auto &loop = *static_cast<const RuleBaseLoop *>(data);
  bool refused = false;
  keeping_flags([&] {
    try {
      const fuzzy_brake::RuleBaseWorkspacePtr workspace =
          fuzzy_brake::make_workspace(*loop.rule_base);
      std::vector<double> in(loop.values_in);
      std::vector<double> out(loop.outputs);
      if (workspace) {
        evaluate_run(loop, *workspace, args, dimensions[0], steps, in, out);
        return;
      }
    } catch (const std::bad_alloc &) {
    }
    refused = true;
    for (std::size_t o = 0; o < loop.outputs; ++o) {
      for (npy_intp i = 0; i < dimensions[0]; ++i) {
        store(args[loop.values_in + o] + i * steps[loop.values_in + o], nan);
      }
    }
  });
  if (refused) {
    warn_without_tables();
  }
}

void free_loop(PyObject *capsule) {
  delete static_cast<RuleBaseLoop *>(PyCapsule_GetPointer(capsule, "fuzzy_brake.rule_base_loop"));
}

} // namespace

py::object rule_base_ufunc(std::shared_ptr<const fuzzy_brake::RuleBase> kept, bool crisp,
                           std::optional<fuzzy_brake::RuleMethod> method, const std::string &name) {
  const fuzzy_brake::RuleBase &rule_base = *kept;
  const std::size_t inputs = fuzzy_brake::rule_base_inputs(rule_base).size();
  const std::size_t outputs = fuzzy_brake::rule_base_outputs(rule_base).size();
  auto *loop = new RuleBaseLoop{
      &rule_base, std::move(kept),   crisp,     method, inputs, inputs + (crisp ? 0 : outputs),
      outputs,    {&rule_base_loop}, {nullptr}, {},     name};
  // Owned by the capsule from here, which the ufunc holds.
  PyObject *capsule = PyCapsule_New(loop, "fuzzy_brake.rule_base_loop", &free_loop);
  if (capsule == nullptr) {
    delete loop;
    throw py::error_already_set();
  }
  auto held = py::reinterpret_steal<py::object>(capsule);
  loop->data[0] = loop;
  loop->types.assign(loop->values_in + outputs, static_cast<char>(NPY_DOUBLE));
  PyObject *made = PyUFunc_FromFuncAndData(
      loop->loops.data(), loop->data.data(), loop->types.data(), 1,
      static_cast<int>(loop->values_in), static_cast<int>(outputs), PyUFunc_None,
      loop->name.c_str(), "A rule base's ufunc; see fuzzy_brake.RuleBase.", 0);
  if (made == nullptr) {
    throw py::error_already_set();
  }
  auto *ufunc = reinterpret_cast<PyUFuncObject *>(made);
  ufunc->type_resolver = &resolve_rule_base_types;
  ufunc->obj = held.release().ptr(); // released with the ufunc
  return py::reinterpret_steal<py::object>(made);
}

const Ufuncs &ufuncs() {
  static const Ufuncs *const made = make_ufuncs();
  return *made;
}

} // namespace fuzzy_python
