#include "grid_tables.hpp"

#include <atomic>
#include <new>

namespace fuzzy_python {

namespace {

// Never destroyed: a daemon thread may still be reading them while the
// interpreter exits, after every static destructor has run.
std::atomic<const fuzzy_brake::GridTables *> tables{nullptr};

} // namespace

const fuzzy_brake::GridTables &grid_tables() {
  const fuzzy_brake::GridTables *built = grid_tables_or_none();
  if (built == nullptr) {
    throw std::bad_alloc();
  }
  return *built;
}

const fuzzy_brake::GridTables *grid_tables_or_none() noexcept {
  const fuzzy_brake::GridTables *built = tables.load(std::memory_order_acquire);
  if (built != nullptr) {
    return built;
  }
  // Two threads may both build them; the first to store its own keeps them
  // and the other frees its copy. No lock, so that a fork finds none held.
  fuzzy_brake::GridTablesPtr made = fuzzy_brake::build_grid_tables();
  if (!made) {
    return nullptr;
  }
  const fuzzy_brake::GridTables *expected = nullptr;
  if (tables.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel)) {
    return made.release();
  }
  return expected;
}

} // namespace fuzzy_python
