#include "console/input/input_chunks.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <istream>
#include <streambuf>

#if defined(_WIN32)
#include <io.h>
#define FUZZY_BRAKE_READS_DESCRIPTORS 1
#elif __has_include(<unistd.h>)
#include <unistd.h>
#define FUZZY_BRAKE_READS_DESCRIPTORS 1
#else
#define FUZZY_BRAKE_READS_DESCRIPTORS 0
#endif

namespace console {
namespace {

using traits = std::char_traits<char>;

#if FUZZY_BRAKE_READS_DESCRIPTORS
#if defined(_WIN32)
// In text mode, as the C stream reads a console or a pipe: CR LF comes as LF,
// and Ctrl-Z ends the input.
long long read_once(int descriptor, char *into, std::size_t room) noexcept {
  return _read(descriptor, into, static_cast<unsigned>(std::min<std::size_t>(room, 1U << 30U)));
}
int descriptor_of(std::FILE *file) noexcept { return _fileno(file); }
#else
long long read_once(int descriptor, char *into, std::size_t room) noexcept {
  return ::read(descriptor, into, room);
}
int descriptor_of(std::FILE *file) noexcept { return fileno(file); }
#endif

// One read: it returns what a pipe or a terminal holds now rather than wait
// to fill `room`, as fread would.
Chunk read_descriptor(int descriptor, char *into, std::size_t room) noexcept {
  for (;;) {
    const long long got = read_once(descriptor, into, room);
    if (got > 0) {
      return {ChunkEnd::bytes, static_cast<std::size_t>(got), 0};
    }
    if (got == 0) {
      return {ChunkEnd::ended, 0, 0};
    }
    if (errno != EINTR) {
      return {ChunkEnd::failed, 0, errno};
    }
  }
}
#endif

// A failed read looks like the end of the input to a stream buffer over a C
// stream; only the C stream's error flag tells them apart.
Chunk ended_or_failed(const ConsoleStreams &streams, int error_number) noexcept {
  if (streams.in_file != nullptr && std::ferror(streams.in_file) != 0) {
    return {ChunkEnd::failed, 0, error_number};
  }
  return {ChunkEnd::ended, 0, 0};
}

Chunk read_stream_buffer(const ConsoleStreams &streams, char *into, std::size_t room) {
  std::streambuf *input = streams.in.rdbuf();
  if (input == nullptr) {
    return {ChunkEnd::failed, 0, EBADF};
  }
  errno = 0;
  std::streamsize held = input->in_avail();
  if (held <= 0) {
    // Holds nothing it can hand out without waiting: wait for one byte.
    if (traits::eq_int_type(input->sgetc(), traits::eof())) {
      return ended_or_failed(streams, errno);
    }
    held = std::max<std::streamsize>(input->in_avail(), 1);
  }
  const std::streamsize got =
      input->sgetn(into, std::min(held, static_cast<std::streamsize>(room)));
  if (got <= 0) {
    return ended_or_failed(streams, errno);
  }
  return {ChunkEnd::bytes, static_cast<std::size_t>(got), 0};
}

} // namespace

Chunk read_chunk(const ConsoleStreams &streams, char *into, std::size_t room) {
#if FUZZY_BRAKE_READS_DESCRIPTORS
  if (streams.in_file == stdin) {
    return read_descriptor(descriptor_of(stdin), into, room);
  }
#endif
  return read_stream_buffer(streams, into, room);
}

} // namespace console
