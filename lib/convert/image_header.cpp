#include "lib/convert/image_header.h"

// The web page's build has no zlib; there the browser, which decodes the
// image, refuses a damaged header itself.
#if __has_include(<zlib.h>)
#include <zlib.h>
#define VGA_PNG_HEADER_CRC 1
#endif

#include <cstring>
#include <string>

#include "lib/convert/bmp_reader.h"
#include "lib/convert/decode_error.h"

namespace vgaimg {

namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
std::uint32_t be16(const std::uint8_t* p) { return std::uint32_t(p[0]) << 8 | p[1]; }

// An interlaced PNG is decoded whole before its first row comes out; past this it is refused
// instead of held.
constexpr std::uint64_t kInterlacedPngBytes = 64 << 20;

// The decoder holds some 32 bands of 16 rows, each a whole decoded row wide, across its
// pipeline; rows past this many bytes (a 32768-pixel RGBA row at 8 bits a channel) would take
// it past 128 MiB.
constexpr std::uint64_t kPngRowBytes = std::uint64_t(kMaxSide) * 4;

// Bytes a pixel of a PNG of colour type `type` and bit depth `depth` takes once decoded (a
// palette expands to RGBA, fewer than 8 bits to a byte).
std::uint64_t png_decoded_bytes(std::uint8_t type, std::uint8_t depth) {
    const std::uint64_t channels = type == 2 ? 3 : type == 3 || type == 6 ? 4 : type == 4 ? 2 : 1;
    return channels * (depth == 16 ? 2 : 1);
}

ImageHeader png_header(const ByteSource& source) {
    // Signature, then IHDR: length, type, 13 bytes of data and their CRC.
    std::uint8_t b[33];
    source.read_exactly(0, b, sizeof b);
    if (be32(b + 8) != 13 || std::memcmp(b + 12, "IHDR", 4) != 0) {
        throw corrupt_image(source.name(), "PNG without its IHDR header first");
    }
#ifdef VGA_PNG_HEADER_CRC
    if (crc32(0, b + 12, 17) != be32(b + 29)) {
        throw FileError(source.name(), "corrupt PNG header (bad CRC)");
    }
#endif
    const std::uint32_t w = be32(b + 16), h = be32(b + 20);
    if (w > 0x7fffffffu || h > 0x7fffffffu) throw corrupt_image(source.name(), "PNG size");
    const bool interlaced = b[28] != 0;
    if (interlaced &&
        std::uint64_t(w) * h * png_decoded_bytes(b[25], b[24]) > kInterlacedPngBytes) {
        throw FileError(source.name(), "interlaced PNG too large to decode within " +
                                           std::to_string(kInterlacedPngBytes >> 20) +
                                           " MiB of memory");
    }
    const std::uint64_t row = std::uint64_t(w) * png_decoded_bytes(b[25], b[24]);
    if (row > kPngRowBytes) {
        throw FileError(source.name(), "PNG too wide to decode within 128 MiB of memory: rows of " +
                                           std::to_string(row) + " bytes, at most " +
                                           std::to_string(kPngRowBytes));
    }
    return {ImageFormat::Png, w, h};
}

ImageHeader gif_header(const ByteSource& source) {
    std::uint8_t b[10];
    source.read_exactly(0, b, sizeof b);
    return {ImageFormat::Gif, b[6] | b[7] << 8, b[8] | b[9] << 8};
}

// Each scan of a progressive JPEG passes over the whole image again; a small file of thousands
// of valid scans would keep the decoder busy for minutes. Encoders write a dozen or so.
constexpr int kMaxJpegScans = 256;

// Counts start-of-scan markers (FF DA never occurs inside coded data, where every FF byte is
// followed by 00 or a restart marker).
void check_scan_count(const ByteSource& source) {
    std::uint8_t buffer[1 << 16];
    int scans = 0;
    bool after_ff = false;
    for (std::uint64_t at = 0; at < source.size();) {
        const std::size_t got = source.read_at(at, buffer, sizeof buffer);
        if (got == 0) break;
        for (std::size_t i = 0; i < got; ++i) {
            if (after_ff && buffer[i] == 0xda && ++scans > kMaxJpegScans) {
                throw corrupt_image(
                    source.name(), "JPEG of more than " + std::to_string(kMaxJpegScans) + " scans");
            }
            after_ff = buffer[i] == 0xff;
        }
        at += got;
    }
}

// Walks the markers up to the first start-of-frame, skipping each segment by its length.
ImageHeader jpeg_header(const ByteSource& source) {
    std::uint64_t at = 2;
    for (;;) {
        std::uint8_t marker[2];
        source.read_exactly(at, marker, 2);
        if (marker[0] != 0xff) throw corrupt_image(source.name(), "JPEG marker expected");
        if (marker[1] == 0xff) {  // fill byte
            ++at;
            continue;
        }
        at += 2;
        const std::uint8_t m = marker[1];
        if (m == 0x01 || (m >= 0xd0 && m <= 0xd7)) continue;  // markers without a segment
        if (m == 0xd9 || m == 0xda || m == 0xd8) {
            throw corrupt_image(source.name(), "JPEG without a frame header");
        }
        std::uint8_t segment[7];
        source.read_exactly(at, segment, 2);
        const std::uint32_t length = be16(segment);
        if (length < 2) throw corrupt_image(source.name(), "JPEG segment length");
        const bool frame = m >= 0xc0 && m <= 0xcf && m != 0xc4 && m != 0xc8 && m != 0xcc;
        if (frame) {
            if (length < 8) throw corrupt_image(source.name(), "JPEG frame header length");
            source.read_exactly(at, segment, sizeof segment);
            check_scan_count(source);
            return {ImageFormat::Jpeg, be16(segment + 5), be16(segment + 3)};
        }
        at += length;
        if (at >= source.size()) throw FileError(source.name(), kTruncated);
    }
}

ImageHeader header_of(const ByteSource& source) {
    std::uint8_t magic[8] = {};
    const std::size_t got = source.read_at(0, magic, sizeof magic);
    if (got >= 8 && std::memcmp(magic, kPngSignature, 8) == 0) return png_header(source);
    if (got >= 3 && magic[0] == 0xff && magic[1] == 0xd8 && magic[2] == 0xff) {
        return jpeg_header(source);
    }
    if (got >= 6 &&
        (std::memcmp(magic, "GIF87a", 6) == 0 || std::memcmp(magic, "GIF89a", 6) == 0)) {
        return gif_header(source);
    }
    if (got >= 2 && magic[0] == 'B' && magic[1] == 'M') {
        const BmpHeader bmp = read_bmp_header(source);
        return {ImageFormat::Bmp, bmp.width, bmp.height};
    }
    throw FileError(source.name(), kNotAnImage);
}

}  // namespace

void check_pixel_limit(const std::filesystem::path& file, std::int64_t width, std::int64_t height,
                       std::uint64_t max_pixels) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (std::uint64_t(width) * std::uint64_t(height) > max_pixels) {
        throw FileError(file, "image too large: " + size + " is more than the limit of " +
                                  std::to_string(max_pixels) + " pixels");
    }
    if (width > kMaxSide || height > kMaxSide) {
        throw FileError(file, "image too large: " + size + " has a side longer than " +
                                  std::to_string(kMaxSide) + " pixels");
    }
}

ImageHeader read_image_header(const ByteSource& source, std::uint64_t max_pixels) {
    if (source.size() == 0) throw FileError(source.name(), "the file is empty");
    const ImageHeader header = header_of(source);
    if (header.width == 0 || header.height == 0) {
        throw empty_image(source.name(), header.width, header.height);
    }
    check_pixel_limit(source.name(), header.width, header.height, max_pixels);
    return header;
}

}  // namespace vgaimg
