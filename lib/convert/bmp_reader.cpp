#include "lib/convert/bmp_reader.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <string>

#include "lib/convert/decode_error.h"

namespace vgaimg {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

std::uint32_t u16(const std::uint8_t* p) { return std::uint32_t(p[0] | p[1] << 8); }
std::uint32_t u32(const std::uint8_t* p) { return u16(p) | u16(p + 2) << 16; }
std::int32_t s32(const std::uint8_t* p) { return std::int32_t(u32(p)); }

// A bit-field mask as shift and width; the bits must be contiguous.
struct Field {
    int shift = 0, bits = 0;
};

Field field_of(const ByteSource& source, std::uint32_t mask) {
    if (mask == 0) return {};
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    if ((mask >> shift) != (bits == 32 ? ~0u : (1u << bits) - 1)) {
        throw corrupt_image(source.name(), "BMP colour mask with gaps");
    }
    return {shift, bits};
}

std::uint8_t field_value(std::uint32_t pixel, Field f) {
    if (f.bits == 0) return 0;
    const std::uint64_t max = (std::uint64_t(1) << f.bits) - 1;
    const std::uint64_t v = (pixel >> f.shift) & max;
    return std::uint8_t((v * 255 + max / 2) / max);
}

// Reads a run-length coded stream a buffer at a time; running out is truncation.
class RunReader {
  public:
    RunReader(const ByteSource& source, std::uint64_t offset) : source_(source), next_(offset) {}
    std::uint8_t byte() {
        if (pos_ == have_) {
            have_ = source_.read_at(next_, buffer_, sizeof buffer_);
            next_ += have_;
            pos_ = 0;
            if (have_ == 0) throw FileError(source_.name(), kTruncated);
        }
        return buffer_[pos_++];
    }

  private:
    const ByteSource& source_;
    std::uint64_t next_;
    std::uint8_t buffer_[1 << 16];
    std::size_t have_ = 0, pos_ = 0;
};

}  // namespace

BmpHeader read_bmp_header(const ByteSource& source) {
    const auto& name = source.name();
    std::uint8_t head[kFileHeaderSize + 4];
    source.read_exactly(0, head, sizeof head);
    if (head[0] != 'B' || head[1] != 'M') throw FileError(name, kNotAnImage);
    BmpHeader h;
    h.pixel_offset = u32(head + 10);
    const std::uint32_t info_size = u32(head + 14);
    if (info_size != 12 && info_size != 40 && info_size != 52 && info_size != 56 &&
        info_size != 108 && info_size != 124) {
        throw corrupt_image(name,
                            "unsupported BMP header of " + std::to_string(info_size) + " bytes");
    }
    std::uint8_t info[124 + 16] = {};
    source.read_exactly(kFileHeaderSize, info, info_size);
    std::uint64_t palette_offset = kFileHeaderSize + info_size;

    std::uint32_t compression = kRgb, colours_used = 0;
    std::size_t entry_size = 4;
    std::int64_t height = 0;
    if (info_size == 12) {
        h.width = u16(info + 4);
        height = u16(info + 6);
        if (u16(info + 8) != 1) throw corrupt_image(name, "BMP with more than one plane");
        h.bits_per_pixel = int(u16(info + 10));
        entry_size = 3;
    } else {
        h.width = s32(info + 4);
        height = s32(info + 8);
        if (u16(info + 12) != 1) throw corrupt_image(name, "BMP with more than one plane");
        h.bits_per_pixel = int(u16(info + 14));
        compression = u32(info + 16);
        colours_used = u32(info + 32);
        if (compression == kBitFields || compression == kAlphaBitFields) {
            const std::size_t mask_count = compression == kAlphaBitFields ? 4 : 3;
            if (info_size == 40) {
                source.read_exactly(palette_offset, info + 40, mask_count * 4);
                palette_offset += mask_count * 4;
            }
            for (std::size_t i = 0; i < 4; ++i) {
                if (i < mask_count || info_size >= 56) h.masks[i] = u32(info + 40 + 4 * i);
            }
        }
    }
    if (height == std::numeric_limits<std::int32_t>::min()) {
        throw corrupt_image(name, "BMP height out of range");
    }
    h.top_down = height < 0;
    h.height = h.top_down ? -height : height;
    if (h.width < 0) throw corrupt_image(name, "BMP of negative width");
    if (h.width == 0 || h.height == 0) throw empty_image(name, h.width, h.height);

    const int bpp = h.bits_per_pixel;
    switch (compression) {
        case kRgb:
            if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
                throw corrupt_image(name, "BMP of " + std::to_string(bpp) + " bits a pixel");
            }
            if (bpp == 16) h.masks = {0x7c00, 0x03e0, 0x001f, 0};
            if (bpp == 32) h.masks = {0xff0000, 0x00ff00, 0x0000ff, 0};
            h.coding = bpp >= 16 ? BmpHeader::Coding::Masks : BmpHeader::Coding::Plain;
            break;
        case kRle8:
        case kRle4:
            if (bpp != (compression == kRle8 ? 8 : 4)) {
                throw corrupt_image(name, "BMP run-length coding that does not fit its depth");
            }
            if (h.top_down) throw corrupt_image(name, "run-length coded BMP stored top-down");
            h.coding = compression == kRle8 ? BmpHeader::Coding::Rle8 : BmpHeader::Coding::Rle4;
            break;
        case kBitFields:
        case kAlphaBitFields:
            if (bpp != 16 && bpp != 32) throw corrupt_image(name, "BMP colour masks at this depth");
            h.coding = BmpHeader::Coding::Masks;
            break;
        default:
            throw corrupt_image(name, "unsupported BMP compression " + std::to_string(compression));
    }
    for (std::uint32_t mask : h.masks) field_of(source, mask);

    if (bpp <= 8) {
        const std::uint32_t most = 1u << bpp;
        if (colours_used > most) throw corrupt_image(name, "BMP palette larger than its depth");
        const std::uint32_t count = colours_used ? colours_used : most;
        std::uint8_t entries[256 * 4];
        source.read_exactly(palette_offset, entries, count * entry_size);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t* e = entries + i * entry_size;
            h.palette[4 * i] = e[2];
            h.palette[4 * i + 1] = e[1];
            h.palette[4 * i + 2] = e[0];
        }
        palette_offset += count * entry_size;
    }
    for (std::size_t i = 0; i < 256; ++i) h.palette[4 * i + 3] = 255;
    if (h.pixel_offset < palette_offset) {
        throw corrupt_image(name, "BMP pixels that overlap its headers");
    }
    if (h.pixel_offset >= source.size()) throw FileError(name, kTruncated);
    return h;
}

BmpPixels::BmpPixels(const ByteSource& source, const BmpHeader& header)
    : source_(source), header_(header) {
    stride_ = (std::uint64_t(header.width) * std::uint64_t(header.bits_per_pixel) + 31) / 32 * 4;
    const bool runs =
        header.coding == BmpHeader::Coding::Rle8 || header.coding == BmpHeader::Coding::Rle4;
    if (runs) {
        expand_runs();
    } else if (header.pixel_offset + stride_ * std::uint64_t(header.height) > source.size()) {
        throw FileError(source.name(), kTruncated);
    }
}

// Run-length coded rows start at the bottom. Pixels a run puts past the row's end are dropped;
// pixels no run reaches stay index 0. The stream must end with its end-of-image code, or with
// the last row.
void BmpPixels::expand_runs() {
    const std::int64_t w = header_.width, h = header_.height;
    indices_.assign(std::size_t(w * h), 0);
    const bool four = header_.coding == BmpHeader::Coding::Rle4;
    RunReader in(source_, header_.pixel_offset);
    std::int64_t x = 0, row = 0;  // row counts from the bottom
    const auto put = [&](std::uint8_t index) {
        if (x < w && row < h) indices_[std::size_t((h - 1 - row) * w + x)] = index;
        ++x;
    };
    while (row < h) {
        const std::uint8_t count = in.byte(), value = in.byte();
        if (count > 0) {
            const int shown = int(std::clamp<std::int64_t>(w - x, 0, count));
            for (int i = 0; i < shown; ++i) {
                put(four ? std::uint8_t(i % 2 ? value & 15 : value >> 4) : value);
            }
            x += count - shown;
        } else if (value == 0) {
            x = 0;
            ++row;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            x += in.byte();
            row += in.byte();
        } else {
            std::uint8_t pair = 0;
            for (int i = 0; i < value; ++i) {
                if (!four) {
                    put(in.byte());
                } else {
                    if (i % 2 == 0) pair = in.byte();
                    put(std::uint8_t(i % 2 ? pair & 15 : pair >> 4));
                }
            }
            const int bytes = four ? (value + 1) / 2 : value;
            if (bytes % 2) in.byte();  // absolute runs end on a 16-bit boundary
        }
    }
}

void BmpPixels::row(std::int64_t y, std::uint8_t* rgba) const {
    const std::int64_t w = header_.width;
    const auto& pal = header_.palette;
    if (!indices_.empty()) {
        const std::uint8_t* index = indices_.data() + std::size_t(y * w);
        for (std::int64_t x = 0; x < w; ++x) std::copy_n(&pal[4 * index[x]], 4, rgba + 4 * x);
        return;
    }
    const std::int64_t file_row = header_.top_down ? y : header_.height - 1 - y;
    std::vector<std::uint8_t> bytes(stride_);
    if (source_.read_at(header_.pixel_offset + std::uint64_t(file_row) * stride_, bytes.data(),
                        bytes.size()) != bytes.size()) {
        throw FileError(source_.name(), kTruncated);
    }
    const int bpp = header_.bits_per_pixel;
    if (header_.coding == BmpHeader::Coding::Plain && bpp <= 8) {
        const int per_byte = 8 / bpp;
        const unsigned value_mask = (1u << bpp) - 1;
        for (std::int64_t x = 0; x < w; ++x) {
            const std::uint8_t b = bytes[std::size_t(x / per_byte)];
            const int shift = 8 - bpp * int(x % per_byte + 1);
            std::copy_n(&pal[4 * ((b >> shift) & value_mask)], 4, rgba + 4 * x);
        }
    } else if (bpp == 24) {
        for (std::int64_t x = 0; x < w; ++x) {
            const std::uint8_t* p = &bytes[std::size_t(3 * x)];
            rgba[4 * x] = p[2];
            rgba[4 * x + 1] = p[1];
            rgba[4 * x + 2] = p[0];
            rgba[4 * x + 3] = 255;
        }
    } else {
        Field f[4];
        for (int i = 0; i < 4; ++i) f[i] = field_of(source_, header_.masks[std::size_t(i)]);
        const std::size_t step = std::size_t(bpp / 8);
        for (std::int64_t x = 0; x < w; ++x) {
            const std::uint8_t* p = &bytes[std::size_t(x) * step];
            const std::uint32_t pixel = step == 2 ? u16(p) : u32(p);
            for (int c = 0; c < 3; ++c) rgba[4 * x + c] = field_value(pixel, f[c]);
            rgba[4 * x + 3] = f[3].bits ? field_value(pixel, f[3]) : 255;
        }
    }
}

}  // namespace vgaimg
