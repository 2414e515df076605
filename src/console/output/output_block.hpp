// Rows put together in memory and written a block at a time: for the modes
// that write many short lines (--table, --csv). The block lives on the heap,
// not the stack, so that a small stack limit costs nothing.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "console/console_streams.hpp"

namespace console {

inline constexpr std::size_t output_block_size = std::size_t{1} << 16U;

struct FreeBytes {
  void operator()(char *bytes) const noexcept;
};

// Bytes from malloc, which answers a refusal with null. operator new, even
// its nothrow form, throws inside, and near a tight memory limit the C++
// runtime finds no room for the exception and aborts.
using Bytes = std::unique_ptr<char[], FreeBytes>;

// `size` uninitialised bytes, or none when the memory is refused.
Bytes allocate_bytes(std::size_t size) noexcept;

struct OutputBlock {
  Bytes bytes;        // null when the memory was refused
  char *at = nullptr; // where the next row goes
};

// An empty block of output_block_size bytes; no bytes when the memory is refused.
OutputBlock allocate_output_block() noexcept;

inline std::size_t room_left(const OutputBlock &block) noexcept {
  return static_cast<std::size_t>(block.bytes.get() + output_block_size - block.at);
}

inline bool is_empty(const OutputBlock &block) noexcept { return block.at == block.bytes.get(); }

inline void put_text(OutputBlock &block, std::string_view text) noexcept {
  block.at = text.copy(block.at, text.size()) + block.at;
}

// Writes what the block holds as one piece and empties it. False when the
// output failed, which is then reported on `err`.
bool write_block(const ConsoleStreams &streams, OutputBlock &block);

// From now on the C stream behind `out` passes each write straight to the
// file, so that a block reaches it in one write rather than split by the
// stream's own buffer. Only before anything has been written to it.
void write_blocks_whole(const ConsoleStreams &streams) noexcept;

} // namespace console
