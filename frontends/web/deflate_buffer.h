// Bytes compressed as they come, into memory: a zlib stream (RFC 1950),
// which a browser's DecompressionStream("deflate") reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct z_stream_s;

namespace vga::web {

class DeflateBuffer {
  public:
    DeflateBuffer();
    ~DeflateBuffer();
    DeflateBuffer(const DeflateBuffer&) = delete;
    DeflateBuffer& operator=(const DeflateBuffer&) = delete;

    void add(const std::vector<std::uint8_t>& bytes);
    // Compressed bytes so far (the compressor holds back a little until finish).
    std::size_t size() const { return out_.size(); }
    // Ends the stream and hands over all of it.
    std::string finish();

  private:
    void run(const std::uint8_t* data, std::size_t size, int flush);

    std::unique_ptr<z_stream_s> z_;
    std::string out_;
};

}  // namespace vga::web
