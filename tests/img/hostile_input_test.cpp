// Files made to break a decoder, as a user might download them: each is converted or refused
// with the file's name, the real reason and status 1, leaving nothing behind; and memory stays
// bounded on the largest images the converter accepts.

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/convert/picture_file.h"
#include "tests/img/img_test_support.h"
#include "tools/img/vips_support.h"

namespace vgaimg::test {
namespace {

namespace fs = std::filesystem;

// PNG and JPEG store numbers with the high byte first, unlike BMP and GIF, whose builders below
// use le16 and le32. 8192 is 0x2000 and becomes the bytes 20 00.
std::string be16(unsigned v) { return {char(v >> 8 & 255), char(v & 255)}; }
std::string be32(std::uint32_t v) { return be16(v >> 16) + be16(v & 0xffff); }

// The checksum covers the type and the data but not the length, so those two are joined before it
// is computed.
std::string png_chunk(const std::string& type, const std::string& data) {
    const std::string body = type + data;
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
    return be32(std::uint32_t(data.size())) + body + be32(std::uint32_t(crc));
}

// An 8-bit RGB PNG; `zlib_data` replaces the compressed pixels when given.
std::string png(std::uint32_t w, std::uint32_t h, const std::string* zlib_data = nullptr) {
    std::string raw;
    // Each row starts with a filter byte of 0, meaning unfiltered, followed by three bytes a
    // pixel: 25 bytes for a width of 8. A width of 0 leaves just the filter bytes.
    for (std::uint32_t y = 0; y < h; ++y) raw += std::string(1, '\0') + std::string(w * 3, '\x40');
    std::vector<Bytef> packed(compressBound(uLong(raw.size())));
    uLongf size = uLongf(packed.size());
    // size goes in as the buffer's capacity and comes back as the length used, which then cuts off
    // the unused tail.
    compress(packed.data(), &size, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()));
    const std::string idat =
        zlib_data ? *zlib_data : std::string(packed.begin(), packed.begin() + long(size));
    // Explicit lengths are given wherever a literal holds zero bytes, which would otherwise end
    // the string early. The signature and the IHDR chunk take 8 + 25 = 33 bytes, which is why
    // cases below use substr(0, 33) to keep the header alone.
    return std::string("\x89PNG\r\n\x1a\n", 8) +
           png_chunk("IHDR", be32(w) + be32(h) + std::string("\x08\x02\0\0\0", 5)) +
           png_chunk("IDAT", idat) + png_chunk("IEND", "");
}

// A 24-bit BMP with a 40-byte header; a negative height stores the top row first.
std::string bmp24(std::int32_t w, std::int32_t h, const std::function<Rgb(int, int)>& colour) {
    const int rows = h < 0 ? -h : h;
    // Rows are padded to a multiple of 4 bytes: a width of 1 needs 3 bytes and takes 4, a width of
    // 64 needs exactly 192.
    const int stride = (w * 3 + 3) / 4 * 4;
    std::string pixels;
    for (int i = 0; i < rows; ++i) {
        // With a positive height the bottom row is stored first: of 48 rows, i = 0 is image row
        // 47.
        const int y = h < 0 ? i : rows - 1 - i;  // image row stored i-th
        std::string row;
        // With a width of 0 this loop never runs, so colour may then be an empty function, as in
        // the case of the 0x16 BMP.
        for (int x = 0; x < w; ++x) {
            const Rgb c = colour(x, y);
            // BMP stores blue first.
            row += {char(c.b), char(c.g), char(c.r)};
        }
        row.resize(std::size_t(stride), '\0');
        pixels += row;
    }
    // The pixels start at 54: 14 bytes of file header and 40 of image header. A negative height is
    // written as its two's complement, so -48 becomes 0xFFFFFFD0.
    return "BM" + le32(54 + std::uint32_t(pixels.size())) + le32(0) + le32(54) + le32(40) +
           le32(std::uint32_t(w)) + le32(std::uint32_t(h)) + le16(1) + le16(24) + le32(0) +
           le32(std::uint32_t(pixels.size())) + le32(0) + le32(0) + le32(0) + le32(0) + pixels;
}

// A minimal GIF whose screen and single frame both have the given size. Its image data is fixed
// and does not grow with w and h, so this builder suits cases that are refused for their size.
std::string gif_screen(unsigned w, unsigned h) {
    return "GIF89a" + le16(w) + le16(h) + std::string("\x80\0\0", 3) + std::string(6, '\0') +
           "\x2c" + le32(0) + le16(w) + le16(h) + std::string("\0\x02\x02\x44\x01\0\x3b", 7);
}

std::string jpeg_frame_header(unsigned w, unsigned h) {
    // The length field counts itself: 2 + 1 + 2 + 2 + 4 = 11. The height comes before the width.
    return "\xff\xc0" + be16(11) + "\x08" + be16(h) + be16(w) + std::string("\x01\x01\x11\0", 4);
}

// SOI, a quantisation table, a frame, then a Huffman table whose 16 counts add up to 16 * 17.
std::string jpeg_with_oversized_huffman_table() {
    // The length is 2 for itself, 1 for the table number and 64 for the values.
    std::string dqt = "\xff\xdb" + be16(67) + std::string(1, '\0') + std::string(64, '\x01');
    // Sixteen counts of 0x11 = 17 make 272 codes, more than the 256 values a byte can have. The
    // segment length of 2 + 1 + 16 + 272 agrees with the counts, so the table itself is what has
    // to be rejected.
    std::string dht = "\xff\xc4" + be16(2 + 1 + 16 + 272) + std::string(1, '\0') +
                      std::string(16, '\x11') + std::string(272, '\0');
    std::string sos = "\xff\xda" + be16(8) + std::string("\x01\x01\0\0\x3f\0", 6);
    return std::string("\xff\xd8", 2) + dqt + jpeg_frame_header(8, 8) + dht + sos +
           std::string(16, '\x55') + "\xff\xd9";
}

struct Hostile {
    const char* name;
    const char* file;
    // A function rather than a string, so that each file is built when its turn comes and they are
    // not all held in memory together.
    std::function<std::string()> bytes;
    int status;
    const char* message;  // what stderr must hold after "vga-img: FILE: "
};

TEST(HostileInput, EachFileIsConvertedOrRefusedForItsRealReason) {
    // The cases keep a plain pointer into this string, so it must outlive them and stay unchanged.
    const std::string not_ours = "not a PNG, JPEG, GIF or BMP image";
    const char* const truncated = "truncated: the file ends inside the image";
    // The first two bytes are an ordinary zlib header. The following 0xff announces block type 3,
    // which deflate reserves, so the error arises in the compressed data and not in its header.
    const std::string zlib_garbage = "\x78\x9c\xff\xff\xff\xff\xff\xff\xff\xff";
    const Hostile cases[] = {
        {"PGM of 0x0", "in.pgm", [] { return std::string("P5\n0 0\n255\n"); }, 1, not_ours.c_str()},
        {"PPM", "in.ppm", [] { return std::string("P6\n2 2\n255\n") + std::string(12, 'x'); }, 1,
         not_ours.c_str()},
        {"Radiance HDR of 0 rows", "in.hdr",
         [] { return std::string("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 0 +X 5\n"); }, 1,
         not_ours.c_str()},
        {"8192x8192 Radiance HDR", "big.hdr",
         [] { return std::string("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 8192 +X 8192\n"); }, 1,
         not_ours.c_str()},
        {"PSD of 0x0", "in.psd",
         [] { return "8BPS" + le16(256) + std::string(6, '\0') + le16(768) + le32(0) + le32(0); },
         1, not_ours.c_str()},
        {"TGA", "in.tga", [] { return std::string("\0\0\x02", 3) + std::string(15, '\0'); }, 1,
         not_ours.c_str()},
        {"BMP of width 0", "in.bmp", [] { return bmp24(0, 16, {}) + std::string(64, '\0'); }, 1,
         "empty image (0x16)"},
        {"GIF of 0x0", "in.gif", [] { return gif_screen(0, 0); }, 1, "empty image (0x0)"},
        {"PNG of width 0", "in.png", [] { return png(0, 5); }, 1, "empty image (0x5)"},
        {"JPEG of 8 bytes", "in.jpg",
         [] { return std::string("\xff\xd8\xff\xe0\x23\x00\x10\x4a", 8); }, 1, truncated},
        {"JPEG header of 8192x8192 and no scan", "in.jpg",
         [] { return "\xff\xd8" + jpeg_frame_header(8192, 8192) + "\xff\xd9"; }, 1,
         "corrupt image data (Invalid JPEG file structure: missing SOS marker)"},
        {"JPEG header of 8192x8192, cut short", "in.jpg",
         [] { return "\xff\xd8" + jpeg_frame_header(8192, 8192); }, 1, truncated},
        {"JPEG Huffman table of 272 codes", "in.jpg", jpeg_with_oversized_huffman_table, 1,
         "corrupt image data (Bogus Huffman table definition)"},
        {"JPEG of 300 scans", "in.jpg",
         [] {
             std::string scans;
             // 300 scans lie above the limit of 256 named in the expected message. Each scan adds
             // little to the file but costs a decoder another pass over the image.
             for (int i = 0; i < 300; ++i)
                 scans += "\xff\xda" + be16(8) + std::string("\x01\x01\0\0\x3f\0", 6);
             return "\xff\xd8" + jpeg_frame_header(64, 64) + scans + "\xff\xd9";
         },
         1, "corrupt image data (JPEG of more than 256 scans)"},
        {"PNG with corrupt zlib data", "in.png", [&] { return png(8, 8, &zlib_garbage); }, 1,
         "corrupt image data (IDAT: invalid block type)"},
        {"PNG whose header's CRC does not match it", "in.png",
         [] {
             // The header's checksum is left as it was for 640x480. The expected message is the
             // one about the CRC, so the checksum has to be checked before the altered size is
             // acted on.
             std::string bytes = png(640, 480);
             bytes[21] = '\x01';  // the height, as 640x16777696
             return bytes;
         },
         1, "corrupt PNG header (bad CRC)"},
        {"PNG of a palette of 2 bytes", "in.png",
         [] {
             std::string raw;
             // Palette images take one byte a pixel, so a row is its filter byte and 8 indices.
             for (int y = 0; y < 8; ++y) raw += std::string(9, '\0');
             std::vector<Bytef> packed(compressBound(uLong(raw.size())));
             uLongf size = uLongf(packed.size());
             compress(packed.data(), &size, reinterpret_cast<const Bytef*>(raw.data()),
                      uLong(raw.size()));
             // A palette is made of three-byte entries, so 2 bytes cannot be one; the rest of the
             // file is well formed.
             return std::string("\x89PNG\r\n\x1a\n", 8) +
                    png_chunk("IHDR", be32(8) + be32(8) + std::string("\x08\x03\0\0\0", 5)) +
                    png_chunk("PLTE", std::string(2, '\0')) +
                    png_chunk("IDAT", std::string(packed.begin(), packed.begin() + long(size))) +
                    png_chunk("IEND", "");
         },
         1, "corrupt image data (PLTE: invalid)"},
        {"PNG cut inside its pixels", "in.png", [] { return png(64, 64).substr(0, 60); }, 1,
         truncated},
        {"PNG header of 9000x9000", "in.png", [] { return png(9000, 9000).substr(0, 33); }, 1,
         "image too large: 9000x9000 is more than the limit of 67108864 pixels"},
        {"PNG header of 8192x8192, interlaced", "in.png",
         [] {
             // 8192 * 8192 is exactly the 67108864 pixels allowed, so the size check lets it
             // through and interlacing is the reason for refusal. No pixel data follows, so the
             // header alone must be enough to decide.
             return std::string("\x89PNG\r\n\x1a\n", 8) +
                    png_chunk("IHDR", be32(8192) + be32(8192) + std::string("\x08\x02\0\0\x01", 5));
         },
         1, "interlaced PNG too large to decode within 64 MiB of memory"},
        {"PNG header of 32768x2048 at 16 bits a channel", "in.png",
         [] {
             // 32768 * 2048 is again exactly the pixel limit, and 32768 the longest side allowed.
             // Four channels of 2 bytes make rows of 32768 * 8 = 262144 bytes, twice what the
             // message allows.
             return std::string("\x89PNG\r\n\x1a\n", 8) +
                    png_chunk("IHDR", be32(32768) + be32(2048) + std::string("\x10\x06\0\0\0", 5));
         },
         1,
         "PNG too wide to decode within 128 MiB of memory: rows of 262144 bytes, at most 131072"},
        {"PNG of 40000x1", "in.png", [] { return png(40000, 1); }, 1,
         "image too large: 40000x1 has a side longer than 32768 pixels"},
        {"BMP of 64x48 stored top-down", "in.bmp",
         [] {
             return bmp24(64, -48, [](int, int y) {
                 return y < 24 ? Rgb{220, 0, 0} : Rgb{0, 0, 220};
             });
         },
         0, ""},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_text(dir / c.file, c.bytes());
        const RunResult run = run_tool({(dir / c.file).string(), (dir / "out.img").string()});
        EXPECT_EQ(run.status, c.status) << run.err;
        if (c.status != 0) {
            // The whole of standard error is compared, so an extra warning printed by a decoding
            // library fails the case too.
            EXPECT_EQ(run.err, "vga-img: " + (dir / c.file).string() + ": " + c.message + "\n")
                << run.err;
            EXPECT_FALSE(fs::exists(dir / "out.img"));
        }
    }
}

// A file whose size the kernel does not tell reads as what it holds, not as empty.
TEST(HostileInput, AProcFileIsNoImage) {
    TempDir dir;
    // "self" is the tool's own process here, as it is the tool that opens the path. A reader that
    // went by the reported size of 0 would call the file empty instead.
    const RunResult run = run_tool({"/proc/self/status", (dir / "out.img").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "vga-img: /proc/self/status: not a PNG, JPEG, GIF or BMP image\n");
}

TEST(HostileInput, TopDownBmpKeepsItsTopRowOnTop) {
    TempDir dir;
    // The case above checks the exit status of such a file; this test looks at the pixels.
    write_text(dir / "in.bmp", bmp24(64, -48, [](int, int y) {
                   return y < 24 ? Rgb{220, 0, 0} : Rgb{0, 0, 220};
               }));
    ASSERT_EQ(run_tool({(dir / "in.bmp").string(), (dir / "out.img").string()}).status, 0);
    const std::vector<Rgb> shown = shown_pixels(read_picture_file(dir / "out.img"));
    // 64x48 is 4:3 and fills the screen, so the colours meet at screen row 100. Row 20 lies well
    // inside the red half and row 180 inside the blue, and 180 is a loose bound for a source value
    // of 220.
    EXPECT_GT(shown[20 * kScreenWidth + 160].r, 180);
    EXPECT_GT(shown[180 * kScreenWidth + 160].b, 180);
}

TEST(Usage, DitherTakesOnlyAFiniteNumberFromZeroToOne) {
    // NaN compares false with everything, so a plain check for below 0 or above 1 would let it
    // through. "0.5x" needs the whole argument to be parsed, and the empty string must reach the
    // tool as an argument of its own.
    for (const char* level : {"nan", "inf", "-0.1", "1.01", "0.5x", ""}) {
        const RunResult run = run_tool({"--dither", level, "a.png", "b.img"});
        EXPECT_EQ(run.status, 2) << level;
        EXPECT_NE(
            run.err.find("--dither: takes a number from 0 to 1, not '" + std::string(level) + "'"),
            std::string::npos)
            << run.err;
    }
}

// One vga-img run's exit status and peak resident memory, measured by a small helper process.
struct MeasuredRun {
    // -1 is no exit status the tool is expected to give, so a result that was never filled in
    // cannot pass for a real one.
    int status = -1;
    long peak_kib = 0;
};

// Runs the helper with the tool's command line as its arguments and reads back two numbers from
// its output. Each argument is quoted because the line goes through a shell.
MeasuredRun measure(const std::vector<std::string>& args) {
    std::string line = quoted(PEAK_MEMORY_EXE) + " " + quoted(VGA_IMG_EXE);
    for (const std::string& a : args) line += " " + quoted(a);
    const RunResult run = run_shell(line);
    MeasuredRun measured;
    // Both numbers must be there. Anything else means that the measurement itself failed, so it
    // throws with the helper's output instead of returning a peak of 0, which would meet every
    // limit.
    if (std::sscanf(run.out.c_str(), "%d %ld", &measured.status, &measured.peak_kib) != 2) {
        throw std::runtime_error("peak_memory printed: " + run.out + run.err);
    }
    return measured;
}

// libvips calls return 0 on success; this turns any other result into an exception with the
// library's own message.
void check(int result) {
    if (result != 0) throw std::runtime_error(std::string("libvips: ") + vips_error_buffer());
}

// A uniform grey 8192x8192-or-so image written by libvips, streamed, in the given saver.
void write_large(const fs::path& file, int w, int h,
                 const std::function<int(VipsImage*, const char*)>& save) {
    start_vips();
    ::unsetenv("JPEGMEM");  // the converter's bound on libjpeg, not the test's
    // Each image is handed to a VipsImagePtr as soon as it exists, so that an exception from a
    // later step still releases the earlier ones.
    VipsImage *black = nullptr, *grey = nullptr, *bytes = nullptr;
    check(vips_black(&black, w, h, "bands", 3, nullptr));
    VipsImagePtr a(black);
    // Computes 1.0 * 0 + 77 for every sample. The result is floating point, hence the cast back to
    // bytes that follows.
    check(vips_linear1(black, &grey, 1.0, 77.0, nullptr));
    VipsImagePtr b(grey);
    check(vips_cast_uchar(grey, &bytes, nullptr));
    VipsImagePtr c(bytes);
    bytes->Type = VIPS_INTERPRETATION_sRGB;
    // The saver pulls the pixels through the steps above as it writes, so the full image need not
    // be held in memory. Its return value goes through check like the others.
    check(save(bytes, file.c_str()));
}

void write_large_gif(const fs::path& file, int w, int h) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName(file.c_str(), false, &error);
    if (!gif) throw std::runtime_error("cannot create " + file.string());
    GifColorType colours[2] = {{0, 0, 0}, {77, 77, 77}};
    ColorMapObject* map = GifMakeMapObject(2, colours);
    bool ok = EGifPutScreenDesc(gif, w, h, 1, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
    // One row of index 1 serves for the whole image.
    std::vector<GifPixelType> row(std::size_t(w), 1);
    // Stops at the first line that fails, while the map and the file are still released below.
    for (int y = 0; ok && y < h; ++y) ok = EGifPutLine(gif, row.data(), w) == GIF_OK;
    GifFreeMapObject(map);
    if (EGifCloseFile(gif, &error) != GIF_OK || !ok) throw std::runtime_error("GIF write failed");
}

std::string bmp_header(int w, int h, int bpp, int compression, std::uint32_t pixel_bytes,
                       const std::string& palette) {
    // The palette sits between the headers and the pixels at 4 bytes an entry, so two entries move
    // the pixels to 54 + 8 = 62.
    const std::uint32_t offset = 54 + std::uint32_t(palette.size());
    return "BM" + le32(offset + pixel_bytes) + le32(0) + le32(offset) + le32(40) +
           le32(std::uint32_t(w)) + le32(std::uint32_t(h)) + le16(1) + le16(unsigned(bpp)) +
           le32(std::uint32_t(compression)) + le32(pixel_bytes) + le32(0) + le32(0) +
           le32(std::uint32_t(palette.size() / 4)) + le32(0) + palette;
}

// Run-length coded: every row is runs of one grey index, so the file stays small.
void write_large_rle8(const fs::path& file, int w, int h) {
    std::string row;
    // A run is a count and an index, and a count fits one byte, so 255 is the longest. A width of
    // 8192 takes 32 runs of 255 and one of 32: 66 bytes, plus the 2 that end the row.
    for (int x = 0; x < w; x += 255) row += {char(std::min(255, w - x)), '\x01'};
    row += std::string(2, '\0');
    std::string pixels;
    for (int y = 0; y < h; ++y) pixels += row;
    // This pair marks the end of the bitmap and follows the last row.
    pixels += std::string("\0\x01", 2);
    // Two entries of 4 bytes: index 0 is black, and index 1, which the runs use, is the grey 0x4d
    // = 77.
    const std::string palette = std::string(4, '\0') + std::string("\x4d\x4d\x4d\0", 4);
    write_text(file, bmp_header(w, h, 8, 1, std::uint32_t(pixels.size()), palette) + pixels);
}

// Uncompressed 32 bits a pixel: the pixels are a hole in the file, read back as zeros.
void write_large_sparse_bmp(const fs::path& file, int w, int h) {
    // 8192 * 8192 * 4 is 2 to the power 28, which still fits 32 bits; the file size below is added
    // up in 64.
    const std::uint32_t pixel_bytes = std::uint32_t(w) * std::uint32_t(h) * 4;
    write_text(file, bmp_header(w, h, 32, 0, pixel_bytes, ""));
    // Growing a file this way fills it with zeros, so no pixel buffer is ever built or written.
    fs::resize_file(file, 54 + std::uint64_t(pixel_bytes));
}

// A PNG of all-zero pixels, deflated as it is made, so that the largest stay small to write.
void write_zero_png(const fs::path& file, std::uint32_t w, std::uint32_t h, int channels, int depth,
                    bool interlaced) {
    // Indexed by the number of channels: 3 gives type 2 (RGB) and 4 gives type 6 (RGBA). Entry 0
    // is a filler.
    static constexpr int kColourType[] = {0, 0, 4, 2, 6};
    z_stream z{};
    deflateInit(&z, 1);
    std::string idat;
    std::vector<Bytef> out(1 << 16);
    // Feeds the same row to the compressor `rows` times. With Z_FINISH the loop goes round once
    // more, without input, to flush and end the stream. All calls share one stream, because the
    // passes of an interlaced PNG form a single zlib stream.
    const auto deflate_rows = [&](const std::string& row, std::uint32_t rows, int flush) {
        for (std::uint32_t y = 0; y < rows || flush == Z_FINISH; ++y) {
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
            z.avail_in = y < rows ? uInt(row.size()) : 0;
            int done = Z_OK;
            // A full output buffer may mean that more is waiting, so the call is repeated until
            // there is room to spare. When finishing, it goes on until zlib reports the end of the
            // stream.
            do {
                z.next_out = out.data();
                z.avail_out = uInt(out.size());
                done = deflate(&z, y < rows ? Z_NO_FLUSH : Z_FINISH);
                idat.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
            } while (z.avail_out == 0 || (y >= rows && done != Z_STREAM_END));
            if (y >= rows) break;
        }
    };
    // Adam7's seven passes: first column and row, and the steps between.
    static constexpr std::uint32_t kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8},
                                                    {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2},
                                                    {0, 1, 1, 2}};
    for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
        const auto [x0, y0, dx, dy] =
            interlaced ? std::array<std::uint32_t, 4>{kPasses[pass][0], kPasses[pass][1],
                                                      kPasses[pass][2], kPasses[pass][3]}
                       : std::array<std::uint32_t, 4>{0, 0, 1, 1};
        // Rounds up the number of columns and rows a pass covers: a width of 8192 with start 4 and
        // step 8 gives (8192 - 4 + 7) / 8 = 1024. For a width of 1 the unsigned subtraction wraps,
        // but adding dx - 1 wraps it back: 1 - 4 + 7 = 4, and 4 / 8 = 0.
        const std::uint32_t pw = (w - x0 + dx - 1) / dx, ph = (h - y0 + dy - 1) / dy;
        // An empty pass has no rows in the file, not even their filter bytes.
        if (pw == 0 || ph == 0) continue;
        // The extra byte is the row's filter. The first pass of 8192 columns at 4 channels of 16
        // bits needs 1 + 1024 * 8 = 8193 bytes.
        deflate_rows(std::string(1 + std::size_t(pw) * channels * depth / 8, '\0'), ph, Z_NO_FLUSH);
    }
    // Ends the stream; without this call the compressed data would be cut short.
    deflate_rows("", 0, Z_FINISH);
    deflateEnd(&z);
    const std::string header = be32(w) + be32(h) + char(depth) + char(kColourType[channels]) +
                               std::string(2, '\0') + char(interlaced ? 1 : 0);
    write_text(file, std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", header) +
                         png_chunk("IDAT", idat) + png_chunk("IEND", ""));
}

// The largest images the converter accepts, of every kind, and files that claim to be one.
TEST(Memory, PeakStaysBoundedOnTheLargestImages) {
    // Peaks are measured in KiB, so one MiB is 1024 of them.
    constexpr long kMiB = 1024;
    // 8192x8192 and 32768x2048 both hold exactly 67108864 pixels, the most that is accepted, and
    // the second also has the longest side allowed. Refused files have a limit as well: a decoder
    // must not use up the memory before it says no.
    const struct {
        const char* name;
        const char* file;
        std::function<void(const fs::path&)> write;
        int status;
        long limit_kib;
        std::vector<std::string> options = {};
    } cases[] = {
        {"16-bit 8192x8192 PNG", "big.png",
         [](const fs::path& f) {
             write_large(f, 8192, 8192, [](VipsImage* image, const char* name) {
                 // The cast makes a new image that needs its own owner. A failed cast returns -1,
                 // which write_large turns into an exception through check.
                 VipsImage* wide = nullptr;
                 if (vips_cast_ushort(image, &wide, nullptr) != 0) return -1;
                 VipsImagePtr owned(wide);
                 wide->Type = VIPS_INTERPRETATION_RGB16;
                 return vips_pngsave(wide, name, "bitdepth", 16, "compression", 1, nullptr);
             });
         },
         0, 128 * kMiB},
        {"32768x2048 PNG", "wide.png",
         [](const fs::path& f) {
             write_large(f, 32768, 2048, [](VipsImage* image, const char* name) {
                 return vips_pngsave(image, name, "compression", 1, nullptr);
             });
         },
         0, 128 * kMiB},
        {"8192x8192 interlaced 16-bit RGBA PNG (refused)", "i16.png",
         [](const fs::path& f) { write_zero_png(f, 8192, 8192, 4, 16, true); }, 1, 128 * kMiB},
        {"32768x2048 interlaced 16-bit RGBA PNG (refused)", "i16w.png",
         [](const fs::path& f) { write_zero_png(f, 32768, 2048, 4, 16, true); }, 1, 128 * kMiB},
        {"8192x8192 interlaced RGB PNG (refused)", "i8.png",
         [](const fs::path& f) { write_zero_png(f, 8192, 8192, 3, 8, true); }, 1, 128 * kMiB},
        {"32768x2048 16-bit RGBA PNG (refused)", "w16.png",
         [](const fs::path& f) { write_zero_png(f, 32768, 2048, 4, 16, false); }, 1, 128 * kMiB},
        {"4096x4096 interlaced RGBA PNG", "i8ok.png",
         [](const fs::path& f) { write_zero_png(f, 4096, 4096, 4, 8, true); }, 0, 128 * kMiB},
        {"8192x8192 JPEG", "big.jpg",
         [](const fs::path& f) {
             write_large(f, 8192, 8192, [](VipsImage* image, const char* name) {
                 return vips_jpegsave(image, name, nullptr);
             });
         },
         0, 64 * kMiB},
        {"32768x2048 JPEG, stretched",
         "wide.jpg",
         [](const fs::path& f) {
             write_large(f, 32768, 2048, [](VipsImage* image, const char* name) {
                 return vips_jpegsave(image, name, nullptr);
             });
         },
         0,
         64 * kMiB,
         {"--stretch"}},
        {"8192x8192 progressive JPEG (refused)", "progressive.jpg",
         [](const fs::path& f) {
             write_large(f, 8192, 8192, [](VipsImage* image, const char* name) {
                 // A progressive JPEG spreads each pixel's data over several scans, so a decoder
                 // has to hold the coefficients of the whole image; that is why this size is
                 // refused while the plain one above is converted.
                 return vips_jpegsave(image, name, "interlace", TRUE, nullptr);
             });
         },
         1, 64 * kMiB},
        {"JPEG header of 8192x8192 and no scan", "header.jpg",
         [](const fs::path& f) { write_text(f, "\xff\xd8" + jpeg_frame_header(8192, 8192)); }, 1,
         64 * kMiB},
        {"8192x8192 GIF", "big.gif", [](const fs::path& f) { write_large_gif(f, 8192, 8192); }, 0,
         256 * kMiB},
        {"8192x8192 RLE8 BMP", "rle.bmp",
         [](const fs::path& f) { write_large_rle8(f, 8192, 8192); }, 0, 256 * kMiB},
        {"8192x8192 32-bit BMP", "big.bmp",
         [](const fs::path& f) { write_large_sparse_bmp(f, 8192, 8192); }, 0, 256 * kMiB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The input is made in the test's own process. The helper measures the tool's run alone,
        // so building the file does not count towards the peak.
        c.write(dir / c.file);
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {(dir / c.file).string(), (dir / "out.img").string()});
        const MeasuredRun run = measure(args);
        EXPECT_EQ(run.status, c.status);
        // Printed for passing cases too, so that a peak creeping towards its limit can be seen
        // before the test fails.
        std::printf("%s: %ld KiB\n", c.name, run.peak_kib);
#ifndef __SANITIZE_ADDRESS__  // the sanitizer's shadow memory and quarantine are no measure
        EXPECT_LT(run.peak_kib, c.limit_kib);
#endif
    }
}

}  // namespace
}  // namespace vgaimg::test
