// An output buffer that keeps each write it is handed apart, as the writes a
// file descriptor would see: for the tests that hold a message to one write.
#pragma once

#include <streambuf>
#include <string>
#include <vector>

namespace test_support {

struct WriteRecorder : std::streambuf {
  std::streamsize xsputn(const char *s, std::streamsize n) override {
    writes.emplace_back(s, static_cast<std::size_t>(n));
    return n;
  }
  int_type overflow(int_type c) override {
    writes.emplace_back(1, traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }
  std::vector<std::string> writes;
};

} // namespace test_support
