// An output buffer that takes a given number of bytes, then fails every write
// as a full disk does, with ENOSPC: for the tests that run out of room at
// every point of what a program writes.
#pragma once

#include <cerrno>
#include <cstddef>
#include <streambuf>
#include <string>

namespace test_support {

struct FullDevice : std::streambuf {
  explicit FullDevice(std::size_t room) : capacity(room) {}
  std::streamsize xsputn(const char *s, std::streamsize n) override {
    std::streamsize taken = 0;
    while (taken < n && overflow(traits_type::to_int_type(s[taken])) != traits_type::eof()) {
      ++taken;
    }
    return taken;
  }
  int_type overflow(int_type c) override {
    if (written.size() >= capacity) {
      errno = ENOSPC;
      return traits_type::eof();
    }
    written += traits_type::to_char_type(c);
    return traits_type::not_eof(c);
  }
  std::size_t capacity;
  std::string written;
};

} // namespace test_support
