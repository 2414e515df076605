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
  char *const start = static_cast<char *>(mapped);
  const auto address = reinterpret_cast<std::uintptr_t>(start);
  char *const aligned = start + (round_up(address, huge_page_size) - address);
  if (aligned > start) {
    munmap(start, static_cast<std::size_t>(aligned - start));
  }
  char *const end = aligned + length;
  char *const mapped_end = start + length + huge_page_size;
  if (mapped_end > end) {
    munmap(end, static_cast<std::size_t>(mapped_end - end));
  }
  // Whole huge pages only: the mapping ends with the table, so the last
  // partial 2 MiB stays in small pages and resident memory is what the table
  // needs. A kernel without transparent huge pages refuses, which is fine.
  const std::size_t huge_part = bytes / huge_page_size * huge_page_size;
  if (huge_part > 0) {
    madvise(aligned, huge_part, MADV_HUGEPAGE);
  }
  return aligned;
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
