/*
 * Runs bytes through one zlib stream and gathers the compressed output in out_. add() and finish()
 * both go through run() and differ in the flush mode; finish() ends the stream, so it comes last.
 */
#include "frontends/web/deflate_buffer.h"

#include <zlib.h>

#include <stdexcept>
#include <string>

namespace vga::web {

DeflateBuffer::DeflateBuffer() : z_(std::make_unique<z_stream>()) {
    // make_unique has zeroed the z_stream, so zlib uses its default allocator.
    if (deflateInit(z_.get(), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw std::runtime_error("cannot start the compressor: out of memory");
}

DeflateBuffer::~DeflateBuffer() { deflateEnd(z_.get()); }

void DeflateBuffer::add(const std::vector<std::uint8_t>& bytes) {
    run(bytes.data(), bytes.size(), Z_NO_FLUSH);
}

std::string DeflateBuffer::finish() {
    run(nullptr, 0, Z_FINISH);
    return std::move(out_);
}

void DeflateBuffer::run(const std::uint8_t* data, std::size_t size, int flush) {
    // zlib takes no const input; it never writes through next_in.
    z_->next_in = const_cast<Bytef*>(data);
    z_->avail_in = static_cast<uInt>(size);
    unsigned char chunk[64 * 1024];
    int rc;
    // A full chunk can mean that more output is pending; when finishing, only Z_STREAM_END says
    // the trailer is out.
    do {
        z_->next_out = chunk;
        z_->avail_out = sizeof chunk;
        rc = deflate(z_.get(), flush);
        if (rc == Z_STREAM_ERROR) throw std::runtime_error("compressor failed");
        out_.append(reinterpret_cast<char*>(chunk), sizeof chunk - z_->avail_out);
    } while (z_->avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
}

}  // namespace vga::web
