#include "fuzzy/table_memory.hpp"

#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define FUZZY_BRAKE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FUZZY_BRAKE_ASAN 1
#endif
#endif
#ifndef FUZZY_BRAKE_ASAN
#define FUZZY_BRAKE_ASAN 0
#endif
#if FUZZY_BRAKE_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace fuzzy {

#if defined(__linux__)

namespace {

constexpr std::uintptr_t round_up(std::uintptr_t n, std::uintptr_t unit) noexcept {
  return (n + unit - 1) / unit * unit;
}

std::size_t page_size() noexcept { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

std::size_t mapped_length(std::size_t bytes) noexcept { return round_up(bytes, page_size()); }

// Under AddressSanitizer the slack between a table's end and its last page is
// poisoned while the table lives, so that a read or write one record past the
// end is reported; the guard page after it would catch only what runs past the
// slack. It is unpoisoned before the pages go back, as they may be mapped again.
void mark_slack(const char *table, std::size_t bytes, bool poisoned) noexcept {
#if FUZZY_BRAKE_ASAN
  if (poisoned) {
    ASAN_POISON_MEMORY_REGION(table + bytes, mapped_length(bytes) - bytes);
  } else {
    ASAN_UNPOISON_MEMORY_REGION(table + bytes, mapped_length(bytes) - bytes);
  }
#else
  (void)table, (void)bytes, (void)poisoned;
#endif
}

} // namespace

void *allocate_table_memory(std::size_t bytes) noexcept {
  const std::size_t length = mapped_length(bytes);
  const std::size_t guarded = length + page_size();
  // One huge page more than needed, so that a 2 MiB boundary lies within the
  // first; what is outside [boundary, boundary + guarded) is given back.
  void *mapped = mmap(nullptr, guarded + huge_page_size, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) {
    return nullptr;
  }
  char *const start = static_cast<char *>(mapped);
  const auto address = reinterpret_cast<std::uintptr_t>(start);
  char *const aligned = start + (round_up(address, huge_page_size) - address);
  if (aligned > start) {
    munmap(start, static_cast<std::size_t>(aligned - start));
  }
  char *const end = aligned + guarded;
  char *const mapped_end = start + guarded + huge_page_size;
  if (mapped_end > end) {
    munmap(end, static_cast<std::size_t>(mapped_end - end));
  }
  // A page that nothing may touch: a pass that runs off the table faults
  // instead of reading whatever mapping lies next.
  mprotect(aligned + length, page_size(), PROT_NONE);
  // Whole huge pages only: the mapping ends with the table, so the last
  // partial 2 MiB stays in small pages and resident memory is what the table
  // needs. A kernel without transparent huge pages refuses, which is fine.
  const std::size_t huge_part = bytes / huge_page_size * huge_page_size;
  if (huge_part > 0) {
    madvise(aligned, huge_part, MADV_HUGEPAGE);
  }
  mark_slack(aligned, bytes, true);
  return aligned;
}

void free_table_memory(void *memory, std::size_t bytes) noexcept {
  if (memory != nullptr) {
    mark_slack(static_cast<const char *>(memory), bytes, false);
    munmap(memory, mapped_length(bytes) + page_size());
  }
}

#else

void *allocate_table_memory(std::size_t bytes) noexcept {
  return ::operator new(bytes, std::nothrow);
}

void free_table_memory(void *memory, std::size_t /*bytes*/) noexcept { ::operator delete(memory); }

#endif

} // namespace fuzzy
