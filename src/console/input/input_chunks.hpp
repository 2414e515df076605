// Reading standard input a chunk at a time for --csv: whatever it holds now,
// waiting only while it holds nothing, so that lines that have arrived are
// answered before the program waits for more.
#pragma once

#include <cstddef>

#include "console/console_streams.hpp"

namespace console {

enum class ChunkEnd { bytes, ended, failed };

struct Chunk {
  ChunkEnd end;
  std::size_t length; // bytes read, for ChunkEnd::bytes
  int error;          // errno of the failed read, for ChunkEnd::failed
};

// Reads at least one byte and at most `room` into `into`, unless the input
// has ended or the read fails. Where `in` is the C stream's standard input on
// a system with file descriptors, its descriptor is read directly, which no
// stream buffer may have read from before; otherwise the stream buffer of
// `in`, up to what it says it holds.
Chunk read_chunk(const ConsoleStreams &streams, char *into, std::size_t room);

} // namespace console
