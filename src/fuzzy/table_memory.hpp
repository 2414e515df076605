// Memory for the rule tables: large, written once at start-up, read by every
// query. On Linux it is mapped on a 2 MiB boundary with transparent huge pages
// asked for, so that the first touch of 54 MB costs a few dozen page faults
// instead of about 13500; elsewhere, or where the kernel declines, it is plain
// memory. A hint only: the contents are the same either way. On Linux a page
// that nothing may touch follows each table, so that a pass running off its
// end faults.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

namespace fuzzy {

// The size of a transparent huge page on x86-64 and most arm64 kernels.
inline constexpr std::size_t huge_page_size = std::size_t{2} << 20U;

// Uninitialised memory for `bytes`, on a huge-page boundary where the platform
// allows it; null when the memory is refused. Nothing is thrown: near a tight
// memory limit even the exception object may find no memory.
void *allocate_table_memory(std::size_t bytes) noexcept;

// Gives back what allocate_table_memory returned for the same `bytes`.
void free_table_memory(void *memory, std::size_t bytes) noexcept;

struct TableDeleter {
  std::size_t bytes;
  void operator()(void *memory) const noexcept { free_table_memory(memory, bytes); }
};

template <typename T> using Table = std::unique_ptr<T[], TableDeleter>;

// `count` records, uninitialised: every one is written before it is read. An
// empty table when the memory is refused.
template <typename T> Table<T> allocate_table(std::size_t count) noexcept {
  static_assert(std::is_trivially_default_constructible_v<T> &&
                std::is_trivially_destructible_v<T>);
  const std::size_t bytes = count * sizeof(T);
  T *records = static_cast<T *>(allocate_table_memory(bytes));
  if (records != nullptr) {
    std::uninitialized_default_construct_n(records, count); // begins their lifetime; no code
  }
  return Table<T>(records, TableDeleter{bytes});
}

} // namespace fuzzy
