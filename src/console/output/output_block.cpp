#include "console/output/output_block.hpp"

#include <cstdio>
#include <cstdlib>

namespace console {

void FreeBytes::operator()(char *bytes) const noexcept { std::free(bytes); }

Bytes allocate_bytes(std::size_t size) noexcept {
  return Bytes(static_cast<char *>(std::malloc(size)));
}

OutputBlock allocate_output_block() noexcept {
  OutputBlock block;
  block.bytes = allocate_bytes(output_block_size);
  block.at = block.bytes.get();
  return block;
}

bool write_block(const ConsoleStreams &streams, OutputBlock &block) {
  const std::string_view held(block.bytes.get(),
                              static_cast<std::size_t>(block.at - block.bytes.get()));
  block.at = block.bytes.get();
  return write_out(streams, held);
}

void write_blocks_whole(const ConsoleStreams &streams) noexcept {
  if (streams.out_file != nullptr) {
    // A fully buffered stream would write the first 4 KiB, then the whole
    // pages that follow, then keep the rest: three writes a block.
    std::setvbuf(streams.out_file, nullptr, _IONBF, 0);
  }
}

} // namespace console
