// Output buffers that leave errno stale, for the tests that a failure's
// reason is its own: one that succeeds at every flush but leaves errno set,
// and one that then fails without setting errno at all.
#pragma once

#include <cerrno>
#include <cstddef>
#include <sstream>

namespace test_support {

// Succeeds at every flush, but leaves errno set as a terminal check does, so a
// later failure that sets no errno of its own must not borrow this one.
struct StaleErrnoBuffer : std::stringbuf {
  int sync() override {
    errno = ENOTTY;
    return 0;
  }
};
// Takes `room` bytes, leaving errno stale at every flush as StaleErrnoBuffer
// does, then fails every write without setting errno of its own.
struct SilentlyFailing : StaleErrnoBuffer {
  explicit SilentlyFailing(std::size_t r) : room(r) {}
  std::streamsize xsputn(const char *s, std::streamsize n) override {
    if (str().size() + static_cast<std::size_t>(n) > room) {
      return 0;
    }
    return StaleErrnoBuffer::xsputn(s, n);
  }
  int_type overflow(int_type c) override {
    if (str().size() >= room) {
      return traits_type::eof();
    }
    return StaleErrnoBuffer::overflow(c);
  }
  std::size_t room;
};

} // namespace test_support
