// Input held in a C stream that fails, for the tests of failed reads: a C
// stream that yields some bytes and then fails every read, and a stream
// buffer that reads a C stream a byte at a time, as the one behind std::cin does.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <streambuf>
#include <string>
#include <sys/types.h>

namespace test_support {

// Reads a C stream one byte at a time, as the stream buffer of std::cin does.
struct CFileBuffer : std::streambuf {
  explicit CFileBuffer(std::FILE *f) : file(f) {}
  int_type underflow() override {
    const int c = std::getc(file);
    if (c == EOF) {
      return traits_type::eof();
    }
    std::ungetc(c, file);
    return c;
  }
  int_type uflow() override {
    const int c = std::getc(file);
    return c == EOF ? traits_type::eof() : c;
  }
  std::FILE *file;
};

// A C stream that yields `text`, then fails every read with `error`.
struct FailingSource {
  std::string text;
  int error;
  std::size_t at = 0;
};

std::FILE *open_failing_source(FailingSource &source) {
  cookie_io_functions_t functions{};
  functions.read = [](void *cookie, char *buffer, std::size_t size) -> ssize_t {
    auto &src = *static_cast<FailingSource *>(cookie);
    if (src.at == src.text.size()) {
      if (src.error != 0) { // 0: a failure that sets no errno of its own
        errno = src.error;
      }
      return -1;
    }
    const std::size_t n = std::min(size, src.text.size() - src.at);
    src.text.copy(buffer, n, src.at);
    src.at += n;
    return static_cast<ssize_t>(n);
  };
  return fopencookie(&source, "r", functions);
}

} // namespace test_support
