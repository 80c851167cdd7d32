// The BMP reader against files written here by hand: every depth and coding it accepts gives
// the pixels the file holds, top row first.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lib/convert/file_error.h"
#include "tests/img/img_test_support.h"
#include "tools/img/decode_image.h"

namespace vgaimg::test {
namespace {

using Pixels = std::vector<std::uint32_t>;  // 0xRRGGBBAA, top row first

// Five pixels a row leaves a byte part-filled at 1 and 4 bits, and needs padding at every depth
// here but 32 bits. The run-length streams below are written for exactly this size, so changing it
// means rewriting them.
constexpr int kW = 5, kH = 3;

// Palette entry i: a colour no other entry has.
std::uint32_t palette_colour(int i) {
    // 37 is odd, so multiplying by it modulo 256 gives each i from 0 to 255 its own red. Entry 1
    // is red 48, green 94, blue 254. Entry 0 is not black, so index 0 can be told from pixels left
    // at zero.
    return std::uint32_t((i * 37 + 11) % 256) << 24 | std::uint32_t((i * 91 + 3) % 256) << 16 |
           std::uint32_t((255 - i) % 256) << 8 | 0xff;
}

// Entries are four bytes, the last one zero, after the 40-byte header and three bytes after the
// 12-byte one.
std::string palette_bytes(int count, int entry_size) {
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t c = palette_colour(i);
        bytes += {char(c >> 8), char(c >> 16), char(c >> 24)};  // blue, green, red
        if (entry_size == 4) bytes += '\0';
    }
    return bytes;
}

std::string file(const std::string& info, const std::string& palette, const std::string& pixels) {
    // The pixels start after the 14-byte file header, the info header and the palette: 14 + 40 +
    // 1024 = 1078 for 256 four-byte entries. Colour masks that follow a 40-byte header have to be
    // passed as part of info to be counted.
    const std::uint32_t offset = 14 + std::uint32_t(info.size() + palette.size());
    return "BM" + le32(offset + std::uint32_t(pixels.size())) + le32(0) + le32(offset) + info +
           palette + pixels;
}

// A negative height marks a top-down file; the cast stores -3 as 0xfffffffd. With colours at 0 the
// palette has the full count for the depth. The plane count lies at byte 12, which the refusal
// test overwrites.
std::string info40(int w, int h, int bpp, int compression, int colours = 0) {
    return le32(40) + le32(std::uint32_t(w)) + le32(std::uint32_t(h)) + le16(1) +
           le16(unsigned(bpp)) + le32(std::uint32_t(compression)) + le32(0) + le32(0) + le32(0) +
           le32(std::uint32_t(colours)) + le32(0);
}

// Rows padded to four bytes, stored bottom row first unless top_down.
std::string rows(int bpp, bool top_down, const std::function<std::string(int y)>& row) {
    // Rounds the row's bits up to whole 32-bit words: at 24 bits, 120 bits become 4 words, 16
    // bytes, for 15 bytes of pixels.
    const std::size_t stride = std::size_t((kW * bpp + 31) / 32 * 4);
    std::string bytes;
    for (int i = 0; i < kH; ++i) {
        // The callback gets the picture's y, counted from the top, so callers write the same row
        // code for either order.
        std::string r = row(top_down ? i : kH - 1 - i);
        r.resize(stride, '\0');
        bytes += r;
    }
    return bytes;
}

// The file and the expected pixels both take their indices from here, so they agree only if given
// the same count. The largest value before the modulo is 4 * 3 + 2 * 7 = 26, which wraps to 6 with
// 20 colours.
int index_at(int x, int y, int count) { return (x * 3 + y * 7) % count; }

std::string packed_indices(int bpp, int y) {
    std::string bytes((kW * bpp + 7) / 8, '\0');
    for (int x = 0; x < kW; ++x) {
        // The leftmost pixel takes the highest bits. At 4 bits, x = 0 shifts by 4 and x = 1 by 0,
        // so row 0 with indices 0, 3, 6, 9, 12 packs to 03 69 C0. This holds only for depths that
        // divide 8.
        const int shift = 8 - bpp * (x % (8 / bpp) + 1);
        bytes[std::size_t(x * bpp / 8)] |= char(index_at(x, y, 1 << bpp) << shift);
    }
    return bytes;
}

Pixels indexed_pixels(int count) {
    Pixels p;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) p.push_back(palette_colour(index_at(x, y, count)));
    return p;
}

// Every component stays within 0 to 200, so none spills into its neighbour. Pixel (1, 2) is red
// 50, green 200, blue 190.
std::uint32_t rgb_at(int x, int y) {
    return std::uint32_t(x * 50) << 24 | std::uint32_t(y * 100) << 16 |
           std::uint32_t(200 - x * 10) << 8 | 0xff;
}

// seen turns a source colour into what the reader should return, which differs from the source
// where the depth loses bits.
Pixels direct_pixels(const std::function<std::uint32_t(std::uint32_t)>& seen) {
    Pixels p;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) p.push_back(seen(rgb_at(x, y)));
    return p;
}

Pixels decoded(const std::string& bytes) {
    const RgbaImage image = decode_image(
        ByteSource::in_memory(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    Pixels p;
    // The image holds four bytes a pixel, red first; joining them by shifts gives 0xRRGGBBAA
    // whatever the machine's byte order.
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        const std::uint8_t* c = &image.pixels[i];
        p.push_back(std::uint32_t(c[0]) << 24 | std::uint32_t(c[1]) << 16 |
                    std::uint32_t(c[2]) << 8 | c[3]);
    }
    // A picture with width and height swapped has the same number of pixels, so the size is
    // checked apart from them.
    EXPECT_EQ(image.width, kW);
    EXPECT_EQ(image.height, kH);
    return p;
}

std::uint8_t component(std::uint32_t rgba, int shift) { return std::uint8_t(rgba >> shift); }

TEST(BmpReader, EveryDepthGivesThePixelsTheFileHolds) {
    // Keeps the top five bits and scales 0..31 to 0..255, rounded to nearest: 200 becomes 25, then
    // (25 * 255 + 15) / 31 = 206. The unsigned result can be shifted into the red byte without
    // overflow.
    const auto five = [](std::uint8_t v) { return std::uint32_t(((v >> 3) * 255 + 15) / 31); };
    const struct {
        const char* name;
        std::string bytes;
        Pixels expected;
    } cases[] = {
        {"1 bit",
         file(info40(kW, kH, 1, 0), palette_bytes(2, 4),
              rows(1, false, [](int y) { return packed_indices(1, y); })),
         indexed_pixels(2)},
        {"4 bits",
         file(info40(kW, kH, 4, 0), palette_bytes(16, 4),
              rows(4, false, [](int y) { return packed_indices(4, y); })),
         indexed_pixels(16)},
        {"8 bits, 20 colours",
         file(info40(kW, kH, 8, 0, 20), palette_bytes(20, 4),
              rows(8, false,
                   [](int y) {
                       std::string r;
                       // Indices stay below 20, so no pixel points past the short palette.
                       for (int x = 0; x < kW; ++x) r += char(index_at(x, y, 20));
                       return r;
                   })),
         indexed_pixels(20)},
        {"8 bits, top-down",
         file(info40(kW, -kH, 8, 0), palette_bytes(256, 4),
              rows(8, true,
                   [](int y) {
                       // The negative height in the header and the true passed to rows go
                       // together; changing one alone would turn the picture upside down.
                       std::string r;
                       for (int x = 0; x < kW; ++x) r += char(index_at(x, y, 256));
                       return r;
                   })),
         indexed_pixels(256)},
        {"8 bits, 12-byte header",
         file(le32(12) + le16(kW) + le16(kH) + le16(1) + le16(8), palette_bytes(256, 3),
              rows(8, false,
                   [](int y) {
                       // This older header has 16-bit sizes and no field for a colour count, so
                       // the palette holds all 256 entries.
                       std::string r;
                       for (int x = 0; x < kW; ++x) r += char(index_at(x, y, 256));
                       return r;
                   })),
         indexed_pixels(256)},
        {"16 bits, 5-5-5",
         file(info40(kW, kH, 16, 0), "",
              rows(16, false,
                   [](int y) {
                       std::string r;
                       for (int x = 0; x < kW; ++x) {
                           const std::uint32_t c = rgb_at(x, y);
                           // Red goes to bits 10 to 14, green to 5 to 9, blue to 0 to 4. Pixel (1,
                           // 2) gives 6, 25 and 23, stored as 0x1B37.
                           r += le16(unsigned(component(c, 24) >> 3 << 10 |
                                              component(c, 16) >> 3 << 5 | component(c, 8) >> 3));
                       }
                       return r;
                   })),
         direct_pixels([&](std::uint32_t c) {
             // The file kept only five bits of each component, so (50, 200, 190) is expected back
             // as (49, 206, 189).
             return five(component(c, 24)) << 24 | five(component(c, 16)) << 16 |
                    five(component(c, 8)) << 8 | 0xff;
         })},
        {"24 bits",
         file(info40(kW, kH, 24, 0), "",
              rows(24, false,
                   [](int y) {
                       std::string r;
                       for (int x = 0; x < kW; ++x) {
                           const std::uint32_t c = rgb_at(x, y);
                           r += {char(component(c, 8)), char(component(c, 16)),
                                 char(component(c, 24))};
                       }
                       return r;
                   })),
         direct_pixels([](std::uint32_t c) { return c; })},
        {"32 bits, fourth byte ignored",
         file(info40(kW, kH, 32, 0), "",
              rows(32, false,
                   [](int y) {
                       std::string r;
                       for (int x = 0; x < kW; ++x) {
                           const std::uint32_t c = rgb_at(x, y);
                           // The fourth byte is 7 while the expected alpha is 255, so a reader
                           // that took it for alpha would fail here.
                           r += {char(component(c, 8)), char(component(c, 16)),
                                 char(component(c, 24)), '\x07'};
                       }
                       return r;
                   })),
         direct_pixels([](std::uint32_t c) { return c; })},
        {"32 bits, masks with alpha (108-byte header)",
         file(le32(108) + le32(kW) + le32(kH) + le16(1) + le16(32) + le32(3) + le32(0) + le32(0) +
                  le32(0) + le32(0) + le32(0) + le32(0x0000ff00) + le32(0x00ff0000) +
                  le32(0xff000000) + le32(0x000000ff) + std::string(52, '\0'),
              "",
              rows(32, false,
                   [](int y) {
                       // The fields written out above, masks included, take 56 bytes, and 52 zeros
                       // fill the header to 108.
                       std::string r;
                       for (int x = 0; x < kW; ++x) {
                           const std::uint32_t c = rgb_at(x, y);
                           // alpha, red, green, blue in the byte order the masks say
                           r += {char(x * 60), char(component(c, 24)), char(component(c, 16)),
                                 char(component(c, 8))};
                       }
                       return r;
                   })),
         [] {
             // Alpha runs from 0 at the left to 240 at the right. The leftmost pixels are fully
             // transparent yet must keep their colour, so the reader may not clear or premultiply
             // it.
             Pixels p;
             for (int y = 0; y < kH; ++y)
                 for (int x = 0; x < kW; ++x)
                     p.push_back((rgb_at(x, y) & ~0xffu) | std::uint32_t(x * 60));
             return p;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decoded(c.bytes), c.expected);
    }
}

// Runs, absolute runs (padded to 16 bits), a delta jump and the end codes; pixels no run
// reaches are index 0.
TEST(BmpReader, RunLengthCodingExpandsRunsJumpsAndEnds) {
    const auto at = [](const std::vector<int>& indices) {
        Pixels p;
        for (int i : indices) p.push_back(palette_colour(i));
        return p;
    };
    // Rows bottom first: bottom row "3 3 3", then "1 2 4" absolute (the 4 falls past the row's
    // end), end of line; a jump of 1 right and 1 up, "9 9" on the top row, end of image.
    const std::string rle8 = std::string("\x03\x03\x00\x03\x01\x02\x04\x00\x00\x00", 10) +
                             std::string("\x00\x02\x01\x01\x02\x09\x00\x01", 8);
    // Bottom row "1 2 1 2 1" (a run of alternating nibbles), middle "3 4 5" (absolute),
    // top row left empty by the end code.
    const std::string rle4 = std::string("\x05\x12\x00\x00\x00\x03\x34\x50\x00\x00\x00\x01", 12);
    // The streams contain zero bytes, so each string is given its length. In RLE8 the absolute run
    // of three is followed by one padding byte. The end of line moves to the middle row and the
    // jump leaves it at once for column 1 of the top row, so the middle row stays index 0. In RLE4
    // three nibbles fill two bytes and need no padding.
    const struct {
        const char* name;
        std::string bytes;
        Pixels expected;
    } cases[] = {
        {"RLE8", file(info40(kW, kH, 8, 1), palette_bytes(256, 4), rle8),
         at({0, 9, 9, 0, 0, /**/ 0, 0, 0, 0, 0, /**/ 3, 3, 3, 1, 2})},
        {"RLE4", file(info40(kW, kH, 4, 2), palette_bytes(16, 4), rle4),
         at({0, 0, 0, 0, 0, /**/ 3, 4, 5, 0, 0, /**/ 1, 2, 1, 2, 1})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decoded(c.bytes), c.expected);
    }
}

TEST(BmpReader, RefusesHeadersThatDisagree) {
    // These 24 bytes fit 8 bits a pixel only. Cases such as compression 4 at 24 bits would need
    // 48, so they get their own reason only if the header is refused before the pixels are found
    // too short.
    const std::string pixels = rows(8, false, [](int) { return std::string(kW, '\0'); });
    // reason is a part of the expected message, not the whole. The truncated 24-bit case has 20 of
    // its 48 bytes, and the last one holds a single run with no end code.
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"two planes",
         file(info40(kW, kH, 8, 0).replace(12, 2, le16(2)), palette_bytes(256, 4), pixels),
         "more than one plane"},
        {"7 bits a pixel", file(info40(kW, kH, 7, 0), "", pixels), "7 bits a pixel"},
        {"RLE8 at 4 bits", file(info40(kW, kH, 4, 1), palette_bytes(16, 4), pixels),
         "does not fit its depth"},
        {"top-down RLE", file(info40(kW, -kH, 8, 1), palette_bytes(256, 4), pixels),
         "stored top-down"},
        {"JPEG inside", file(info40(kW, kH, 24, 4), "", pixels), "compression 4"},
        {"300 colours at 8 bits", file(info40(kW, kH, 8, 0, 300), palette_bytes(256, 4), pixels),
         "palette larger"},
        {"mask with gaps",
         file(info40(kW, kH, 32, 3) + le32(0xf0f0) + le32(0xff0000) + le32(0xff), "", pixels),
         "mask with gaps"},
        {"negative width", file(info40(-kW, kH, 24, 0), "", pixels), "negative width"},
        {"64-byte header", file(le32(64) + std::string(60, '\0'), "", pixels),
         "header of 64 bytes"},
        {"pixels cut short", file(info40(kW, kH, 24, 0), "", std::string(20, '\0')), "truncated"},
        {"RLE without its end",
         file(info40(kW, kH, 8, 1), palette_bytes(256, 4), std::string("\x02\x01", 2)),
         "truncated"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            decoded(c.bytes);
            // Reached only when decoding did not throw. An exception of another type is not caught
            // below and fails the test too.
            ADD_FAILURE() << "accepted";
        } catch (const FileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace vgaimg::test
