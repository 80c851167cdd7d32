#include "frontends/recorder/gif_writer.h"

#include <algorithm>

namespace vga {
namespace {

void put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Variable-length LZW codes, least significant bit first, in sub-blocks of
// at most 255 bytes.
class CodeWriter {
  public:
    explicit CodeWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    void put(unsigned code, int bits) {
        pending_ |= static_cast<std::uint32_t>(code) << held_;
        held_ += bits;
        while (held_ >= 8) {
            byte(static_cast<std::uint8_t>(pending_));
            pending_ >>= 8;
            held_ -= 8;
        }
    }
    void finish() {
        if (held_ > 0) byte(static_cast<std::uint8_t>(pending_));
        if (count_ > 0) flush();
        out_.push_back(0);
    }

  private:
    void byte(std::uint8_t b) {
        block_[count_++] = b;
        if (count_ == 255) flush();
    }
    void flush() {
        out_.push_back(static_cast<std::uint8_t>(count_));
        out_.insert(out_.end(), block_, block_ + count_);
        count_ = 0;
    }
    std::vector<std::uint8_t>& out_;
    std::uint8_t block_[255];
    unsigned count_ = 0;
    std::uint32_t pending_ = 0;
    int held_ = 0;
};

// The code table: the code of each string extended by a byte, found by
// (string's code, byte) in an open-addressed hash of 16,384 slots (at most
// 3,838 codes in it: short probes), small enough to stay in the cache; one
// table a thread for all its images.
class CodeTable {
  public:
    // The code, or 0 for none (codes below 258 are never extensions).
    unsigned find(unsigned key) const {
        for (unsigned at = slot(key);; at = (at + 1) & kMask) {
            const std::uint32_t entry = slots_[at];
            if (entry == 0) return 0;
            if (entry >> 12 == key + 1) return entry & 0xFFF;
        }
    }
    void set(unsigned key, unsigned code) {
        unsigned at = slot(key);
        while (slots_[at] != 0) at = (at + 1) & kMask;
        slots_[at] = (key + 1) << 12 | code;
    }
    void clear() { std::fill(std::begin(slots_), std::end(slots_), 0); }

  private:
    static constexpr unsigned kBits = 14, kMask = (1u << kBits) - 1;
    static unsigned slot(unsigned key) { return (key * 2654435761u) >> (32 - kBits); }
    std::uint32_t slots_[1u << kBits] = {};
};

// 8-bit pixels as GIF's LZW: 9-bit codes growing to 12, a clear code when
// the table is full.
void compress(const std::uint8_t* pixels, std::size_t count, std::vector<std::uint8_t>& out) {
    constexpr unsigned kClear = 256, kEnd = 257, kLargest = 4095;
    thread_local CodeTable table;
    table.clear();
    out.push_back(8);
    CodeWriter codes(out);
    unsigned running = kEnd + 1, bits = 9, limit = 1u << bits;
    const auto output = [&](unsigned code) {
        codes.put(code, static_cast<int>(bits));
        if (running >= limit && code <= kLargest && bits < 12) limit = 1u << ++bits;
    };
    output(kClear);
    unsigned current = pixels[0];
    for (std::size_t i = 1; i < count; ++i) {
        const unsigned key = current * 256 + pixels[i];
        if (const unsigned code = table.find(key)) {
            current = code;
            continue;
        }
        output(current);
        current = pixels[i];
        if (running >= kLargest) {
            output(kClear);
            running = kEnd + 1;
            bits = 9;
            limit = 1u << bits;
            table.clear();
        } else {
            table.set(key, running++);
        }
    }
    output(current);
    output(kEnd);
    codes.finish();
}

}  // namespace

std::vector<std::uint8_t> gif_header(int width, int height) {
    std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    put16(out, static_cast<unsigned>(width));
    put16(out, static_cast<unsigned>(height));
    // No global table, 8 bits of colour (its size field set all the same).
    out.insert(out.end(), {0x77, 0, 0});
    // Loop forever, as shared animations are expected to.
    static constexpr char kLoop[] = "\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00";
    out.insert(out.end(), kLoop, kLoop + sizeof kLoop - 1);
    return out;
}

GifImage gif_image(const IndexedImage& image, unsigned centiseconds, const GifImage* same) {
    GifImage result;
    std::vector<std::uint8_t>& out = result.bytes;
    out.reserve(same ? same->bytes.size() : 800 + image.index.size() / 2);
    // Graphic control: kept in place, the delay, no transparency (its
    // unused index written as 255).
    out.insert(out.end(), {0x21, 0xF9, 4, 0x04});
    put16(out, centiseconds);
    out.insert(out.end(), {0xFF, 0});
    // The image, its own 256-colour table.
    out.push_back(0x2C);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<unsigned>(image.width));
    put16(out, static_cast<unsigned>(image.height));
    out.push_back(0x87);
    out.insert(out.end(), image.rgb.begin(), image.rgb.end());
    result.pixels_at = out.size();
    if (same) {
        out.insert(out.end(), same->bytes.begin() + static_cast<std::ptrdiff_t>(same->pixels_at),
                   same->bytes.end());
    } else {
        compress(image.index.data(), image.index.size(), out);
    }
    return result;
}

GifMemorySink::GifMemorySink(GifSize size)
    : size_(size), timeline_(size, [this](IndexedImage image, unsigned slots) {
          write(std::move(image), slots);
      }) {}

// An image of the same indices as the one before (a fade) takes its
// compressed pixels.
void GifMemorySink::write(IndexedImage image, unsigned slots) {
    if (images_ == 0) bytes_ = gif_header(size_.width, size_.height);
    const bool same = images_ > 0 && image.index == last_image_.index;
    last_ = gif_image(image, slots * kGifCentisecondsPerSlot, same ? &last_ : nullptr);
    bytes_.insert(bytes_.end(), last_.bytes.begin(), last_.bytes.end());
    last_image_ = std::move(image);
    ++images_;
}

void GifMemorySink::finish() {
    timeline_.finish();
    if (images_ > 0) bytes_.push_back(kGifTrailer);
}

}  // namespace vga
