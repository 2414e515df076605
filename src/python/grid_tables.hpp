// The grid's tables for the module: built once per process, at the first
// call that needs them, and read by the loops that run without the GIL.
#pragma once

#include "fuzzy_brake/fuzzy_brake.hpp"

namespace fuzzy_python {

// The tables, built now if they are not yet, by a thread of its own without
// any lock: a fork from another thread could copy a lock held into the child
// for ever. Null where they do not fit in memory, to be tried again at the
// next call.
const fuzzy_brake::GridTables *grid_tables_or_none() noexcept;

// The same, with the GIL held; MemoryError (std::bad_alloc) where they do
// not fit.
const fuzzy_brake::GridTables &grid_tables();

} // namespace fuzzy_python
