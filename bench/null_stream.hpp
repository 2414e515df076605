// An output stream that discards everything, so benchmarks measure no terminal.
#pragma once

#include <ostream>
#include <streambuf>

namespace bench {

struct NullBuffer : std::streambuf {
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char * /*unused*/, std::streamsize n) override { return n; }
};

inline std::ostream &null_stream() {
  static NullBuffer buffer;
  static std::ostream stream(&buffer);
  return stream;
}

} // namespace bench
