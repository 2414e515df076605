// Counting replacements for the global allocation functions, for a test that
// a query touches no heap. Include in one file of a test program alone: the
// replacements are the program's.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace test_support {

// Every allocation the process has made so far.
inline std::atomic<long> allocations{0};

} // namespace test_support

void *operator new(std::size_t size) {
  test_support::allocations.fetch_add(1);
  if (void *p = std::malloc(size == 0 ? 1 : size)) {
    return p;
  }
  throw std::bad_alloc();
}

void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t /*size*/) noexcept { std::free(p); }
