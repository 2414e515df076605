// An output stream that discards everything: for measuring or counting what a
// pass does without a terminal behind it (the benchmarks and the allocation test).
#pragma once

#include <ostream>
#include <streambuf>

namespace test_support {

struct NullBuffer : std::streambuf {
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char * /*unused*/, std::streamsize n) override { return n; }
};

inline std::ostream &null_stream() {
  static NullBuffer buffer;
  static std::ostream stream(&buffer);
  return stream;
}

} // namespace test_support
