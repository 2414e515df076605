#include "fuzzy/table_memory.hpp"

#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace fuzzy {

#if defined(__linux__)

namespace {

constexpr std::uintptr_t round_up(std::uintptr_t n, std::uintptr_t unit) noexcept {
  return (n + unit - 1) / unit * unit;
}

std::size_t mapped_length(std::size_t bytes) noexcept {
  return round_up(bytes, static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)));
}

} // namespace

void *allocate_table_memory(std::size_t bytes) {
  const std::size_t length = mapped_length(bytes);
  // One huge page more than needed, so that a 2 MiB boundary lies within the
  // first; what is outside [boundary, boundary + length) is given back.
  void *mapped = mmap(nullptr, length + huge_page_size, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) {
    throw std::bad_alloc();
  }
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = round_up(start, huge_page_size);
  if (aligned > start) {
    munmap(mapped, aligned - start);
  }
  const std::uintptr_t end = aligned + length;
  if (start + length + huge_page_size > end) {
    munmap(reinterpret_cast<void *>(end), start + length + huge_page_size - end);
  }
  // Whole huge pages only: the mapping ends with the table, so the last
  // partial 2 MiB stays in small pages and resident memory is what the table
  // needs. A kernel without transparent huge pages refuses, which is fine.
  const std::size_t huge_part = bytes / huge_page_size * huge_page_size;
  if (huge_part > 0) {
    madvise(reinterpret_cast<void *>(aligned), huge_part, MADV_HUGEPAGE);
  }
  return reinterpret_cast<void *>(aligned);
}

void free_table_memory(void *memory, std::size_t bytes) noexcept {
  if (memory != nullptr) {
    munmap(memory, mapped_length(bytes));
  }
}

#else

void *allocate_table_memory(std::size_t bytes) { return ::operator new(bytes); }

void free_table_memory(void *memory, std::size_t /*bytes*/) noexcept { ::operator delete(memory); }

#endif

} // namespace fuzzy
