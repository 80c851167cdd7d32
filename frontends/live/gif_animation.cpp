#include "frontends/live/gif_animation.h"

#include <array>
#include <cstring>

namespace vga::web {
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
        if (!block_.empty()) flush();
        out_.push_back(0);
    }

  private:
    void byte(std::uint8_t b) {
        block_.push_back(b);
        if (block_.size() == 255) flush();
    }
    void flush() {
        out_.push_back(static_cast<std::uint8_t>(block_.size()));
        out_.insert(out_.end(), block_.begin(), block_.end());
        block_.clear();
    }
    std::vector<std::uint8_t>& out_;
    std::vector<std::uint8_t> block_;
    std::uint32_t pending_ = 0;
    int held_ = 0;
};

// 8-bit pixels as GIF's LZW: 9-bit codes growing to 12, a clear code when
// the table is full.
void compress(const std::uint8_t* pixels, std::size_t count, std::vector<std::uint8_t>& out) {
    constexpr unsigned kClear = 256, kEnd = 257, kLargest = 4095;
    out.push_back(8);
    CodeWriter codes(out);
    std::vector<std::uint16_t> child(4096 * 256,
                                     0);  // 0: no entry (codes below 258 are never children)
    unsigned running = kEnd + 1, bits = 9, limit = 1u << bits;
    const auto output = [&](unsigned code) {
        codes.put(code, static_cast<int>(bits));
        if (running >= limit && code <= kLargest && bits < 12) limit = 1u << ++bits;
    };
    output(kClear);
    unsigned current = pixels[0];
    for (std::size_t i = 1; i < count; ++i) {
        const unsigned key = current * 256 + pixels[i];
        if (child[key]) {
            current = child[key];
            continue;
        }
        output(current);
        current = pixels[i];
        if (running >= kLargest) {
            output(kClear);
            running = kEnd + 1;
            bits = 9;
            limit = 1u << bits;
            std::fill(child.begin(), child.end(), 0);
        } else {
            child[key] = static_cast<std::uint16_t>(running++);
        }
    }
    output(current);
    output(kEnd);
    codes.finish();
}

}  // namespace

void GifAnimation::append(const IndexedImage& picture, unsigned slots,
                          std::vector<std::uint8_t>& out) const {
    // Graphic control: kept in place, the delay, no transparency (its
    // unused index written as 255, as giflib writes it).
    out.insert(out.end(), {0x21, 0xF9, 4, 0x04});
    put16(out, slots * kGifCentisecondsPerSlot);
    out.insert(out.end(), {0xFF, 0});
    // The image, its own 256-colour table.
    out.push_back(0x2C);
    put16(out, 0);
    put16(out, 0);
    const GifSize size = gif_size(scale_);
    put16(out, static_cast<unsigned>(size.width));
    put16(out, static_cast<unsigned>(size.height));
    out.push_back(0x87);
    out.insert(out.end(), picture.rgb.begin(), picture.rgb.end());
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size.width) * size.height);
    for (int y = 0; y < size.height; ++y)
        gif_row(picture, scale_, y, pixels.data() + static_cast<std::size_t>(y) * size.width);
    compress(pixels.data(), pixels.size(), out);
}

void GifAnimation::add(const Frame& frame) { timeline_.add(frame); }

std::vector<std::uint8_t> GifAnimation::finish() {
    timeline_.finish();
    if (images_.empty()) return {};

    std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    const GifSize size = gif_size(scale_);
    put16(out, static_cast<unsigned>(size.width));
    put16(out, static_cast<unsigned>(size.height));
    // No global table, 8 bits of colour (its size field set all the same, as
    // giflib sets it, so that the file is byte for byte the Linux one).
    out.insert(out.end(), {0x77, 0, 0});
    // Loop forever, as shared animations are expected to.
    static constexpr char kLoop[] = "\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00";
    out.insert(out.end(), kLoop, kLoop + sizeof kLoop - 1);
    out.insert(out.end(), images_.begin(), images_.end());
    out.push_back(0x3B);
    return out;
}

}  // namespace vga::web
