// An output buffer that holds what is written until it is flushed, as a
// buffered stdout or stderr does, so that a test can see what had reached the
// screen at any moment.
#pragma once

#include <array>
#include <cstddef>
#include <streambuf>
#include <string>

namespace test_support {

struct HeldOutput : std::streambuf {
  HeldOutput() { setp(held.data(), held.data() + held.size()); }
  int sync() override {
    shown.append(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(held.data(), held.data() + held.size());
    return 0;
  }
  std::array<char, 4096> held{};
  std::string shown; // everything flushed so far
};

} // namespace test_support
