// Bytes compressed as they come, into memory: a zlib stream (RFC 1950),
// which a browser's DecompressionStream("deflate") reads.  The bytes are cut
// into blocks compressed side by side on a few threads, off the thread that
// adds them; each block has the 32 KiB before it as its dictionary and ends
// on a sync flush, so the blocks join into one stream hardly larger than
// one compressor makes at the same level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/pool/encode_pool.h"

namespace vga::web {

class DeflateBuffer {
  public:
    DeflateBuffer();
    DeflateBuffer(const DeflateBuffer&) = delete;
    DeflateBuffer& operator=(const DeflateBuffer&) = delete;

    void add(const std::vector<std::uint8_t>& bytes);
    // Compressed bytes so far: the blocks still being compressed (at most a
    // few hundred KiB of input) are not counted yet.
    std::size_t size() const { return out_.size(); }
    // Ends the stream and hands over all of it.  Throws std::runtime_error
    // when a block could not be compressed.
    std::string finish();

  private:
    void send(bool last);

    std::string out_;
    std::vector<std::uint8_t> block_;   // the next block's bytes
    std::vector<std::uint8_t> window_;  // the last 32 KiB sent before it
    unsigned long adler_;               // of every byte added
    EncodePool pool_;
    InOrder<std::string> compressed_{pool_, pool_.workers()};
};

}  // namespace vga::web
