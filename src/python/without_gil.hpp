// Running a loop of the module's without the GIL, so that other threads run
// meanwhile, in a way that survives the interpreter's exit.
#pragma once

#include <pybind11/pybind11.h>

namespace fuzzy_python {

// Runs `work`, which must not touch Python, with the GIL released. The GIL is
// taken back by a plain call, not by a destructor: while the interpreter
// finalizes, a daemon thread that takes it back is ended there, its stack
// unwound, and a destructor (noexcept) would turn that unwinding into an
// abort of the whole process.
template <typename Work> void without_gil(Work &&work) {
  PyThreadState *const state = PyEval_SaveThread();
  work();
  PyEval_RestoreThread(state);
}

} // namespace fuzzy_python
