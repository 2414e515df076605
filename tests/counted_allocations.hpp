// Counting replacements for the global allocation functions, and a count of
// what a run of the program's input makes, for a test that a query touches
// no heap. Include in one file of a test program alone: the
// replacements are the program's.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>

#include "console/console_streams.hpp"
#include "null_stream.hpp"

namespace test_support {

// Every allocation the process has made so far.
inline std::atomic<long> allocations{0};

// Heap allocations made while `run` answers `count` copies of `line`, given
// as standard input, its output discarded.
template <typename Run> long allocations_for(const std::string &line, int count, Run run) {
  std::string input;
  for (int i = 0; i < count; ++i) {
    input += line;
  }
  std::istringstream in(input);
  std::ostream &discard = null_stream();
  const long before = allocations.load();
  run(console::ConsoleStreams{in, discard, discard});
  return allocations.load() - before;
}

} // namespace test_support

void *operator new(std::size_t size) {
  test_support::allocations.fetch_add(1);
  if (void *p = std::malloc(size == 0 ? 1 : size)) {
    return p;
  }
  throw std::bad_alloc();
}

// The nothrow form too (std::stable_sort's buffer comes from it): counted,
// and from the same heap as the deletes below free into.
void *operator new(std::size_t size, const std::nothrow_t & /*tag*/) noexcept {
  test_support::allocations.fetch_add(1);
  return std::malloc(size == 0 ? 1 : size);
}

void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t /*size*/) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t & /*tag*/) noexcept { std::free(p); }
