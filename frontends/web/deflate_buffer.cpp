#include "frontends/web/deflate_buffer.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace vga::web {
namespace {

// zlib's default level: within 5% of its best at an eighth of the time.
constexpr int kLevel = 6;
// Bytes a block: large enough that the blocks' seams cost little.
constexpr std::size_t kBlock = 128 * 1024;
constexpr std::size_t kWindow = 32 * 1024;

// One block as raw deflate, primed with `dictionary` (what came before it),
// ended by a sync flush or, for the last, the stream's final block.
std::string compress(const std::vector<std::uint8_t>& data,
                     const std::vector<std::uint8_t>& dictionary, bool last) {
    z_stream z{};
    if (deflateInit2(&z, kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("cannot start the compressor: out of memory");
    std::string out(deflateBound(&z, data.size()) + 64, '\0');
    if (!dictionary.empty())
        deflateSetDictionary(&z, dictionary.data(), static_cast<uInt>(dictionary.size()));
    // zlib takes no const input; it never writes through next_in.
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool whole = last ? rc == Z_STREAM_END : rc == Z_OK && z.avail_in == 0 && z.avail_out > 0;
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    if (!whole) throw std::runtime_error("compressor failed");
    return out;
}

}  // namespace

// The zlib header for the default level and a 32 KiB window.
DeflateBuffer::DeflateBuffer() : out_("\x78\x9c"), adler_(adler32(0, nullptr, 0)) {
    block_.reserve(kBlock);
}

void DeflateBuffer::add(const std::vector<std::uint8_t>& bytes) {
    adler_ = adler32_z(adler_, bytes.data(), bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t take = std::min(bytes.size() - at, kBlock - block_.size());
        block_.insert(block_.end(), bytes.begin() + at, bytes.begin() + at + take);
        at += take;
        if (block_.size() == kBlock) send(false);
    }
}

void DeflateBuffer::send(bool last) {
    std::vector<std::uint8_t> window = window_;
    // The next block's dictionary: the last 32 KiB of this one, or of this
    // one and the window before it.
    window_.insert(window_.end(), block_.begin(), block_.end());
    if (window_.size() > kWindow) window_.erase(window_.begin(), window_.end() - kWindow);
    compressed_.push([block = std::move(block_), window = std::move(window),
                      last] { return compress(block, window, last); },
                     [this](std::string bytes) { out_ += bytes; });
    block_ = {};
    block_.reserve(kBlock);
}

std::string DeflateBuffer::finish() {
    send(true);
    compressed_.drain([this](std::string bytes) { out_ += bytes; });
    for (int shift = 24; shift >= 0; shift -= 8)
        out_ += static_cast<char>((adler_ >> shift) & 0xFF);
    return std::move(out_);
}

}  // namespace vga::web
