// The GIF reader's first frame on its logical screen: placed where the frame says, cut at the
// screen's edge, transparent where the frame is not or says so, interlaced rows in their place.

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/img/img_test_support.h"
#include "tools/img/decode_image.h"

namespace vgaimg::test {
namespace {

// What write_gif stores. rows must hold width * height indices and is in display order even when
// interlace is set; write_gif does the reordering.
struct Frame {
    int left, top, width, height;
    bool interlace;
    int transparent;                 // -1: none
    std::vector<std::uint8_t> rows;  // indices, top row first
};

// No colour is all zero, not even index 0, because decoded() uses 0 to mean transparent.
constexpr GifColorType kColours[4] = {{10, 20, 30}, {200, 0, 0}, {0, 200, 0}, {0, 0, 200}};

// Writes a one-frame GIF and returns its bytes. Failures are collected in ok rather than thrown at
// once, so the map is freed and the file closed before the exception.
std::string write_gif(const TempDir& dir, int w, int h, const Frame& f) {
    const std::filesystem::path file = dir / "in.gif";
    int error = 0;
    GifFileType* gif = EGifOpenFileName(file.c_str(), false, &error);
    if (!gif) throw std::runtime_error("cannot create " + file.string());
    ColorMapObject* map = GifMakeMapObject(4, kColours);
    bool ok = EGifPutScreenDesc(gif, w, h, 2, 0, map) == GIF_OK;
    if (f.transparent >= 0) {
        // The lowest bit of the first byte says that a transparent index is present, and the last
        // byte is that index. The block has to come before the image it applies to.
        const GifByteType control[4] = {1, 0, 0, GifByteType(f.transparent)};
        ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK;
    }
    ok = ok &&
         EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlace, nullptr) == GIF_OK;
    std::vector<int> order;
    if (f.interlace) {
        // The four interlace passes as first row and step. Ten rows are stored in the order 0, 8,
        // 4, 2, 6, 1, 3, 5, 7, 9, since giflib writes lines in the order it is given them.
        for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
            for (int y = start; y < f.height; y += step) order.push_back(y);
    } else {
        for (int y = 0; y < f.height; ++y) order.push_back(y);
    }
    for (int y : order) {
        // EGifPutLine takes a pointer to non-const pixels, so it gets a copy of the row instead of
        // the frame's own data.
        std::vector<GifPixelType> row(f.rows.begin() + y * f.width,
                                      f.rows.begin() + (y + 1) * f.width);
        ok = ok && EGifPutLine(gif, row.data(), f.width) == GIF_OK;
    }
    GifFreeMapObject(map);
    // The close comes first in the condition, so it runs even when an earlier step has failed.
    if (EGifCloseFile(gif, &error) != GIF_OK || !ok) throw std::runtime_error("GIF write failed");
    return read_file(file);
}

// RGBA of each screen pixel; 0 where transparent.
std::vector<std::uint32_t> decoded(const std::string& bytes) {
    const RgbaImage image = decode_image(
        ByteSource::in_memory(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    std::vector<std::uint32_t> p;
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        const std::uint8_t* c = &image.pixels[i];
        // Packs the colour as 0xRRGGBB, so {200, 0, 0} becomes 0xC80000. A transparent pixel
        // counts as 0 whatever colour lies beneath it.
        p.push_back(c[3] == 0 ? 0 : std::uint32_t(c[0]) << 16 | std::uint32_t(c[1]) << 8 | c[2]);
    }
    return p;
}

// Uses the same packing as decoded(), so the two can be compared directly.
std::uint32_t colour(int index) {
    const GifColorType c = kColours[index];
    return std::uint32_t(c.Red) << 16 | std::uint32_t(c.Green) << 8 | c.Blue;
}

TEST(GifReader, FrameSitsOnTheScreenCutAtItsEdge) {
    TempDir dir;
    // A 4x4 frame at (3, 2) on a 6x5 screen: one column and one row fall outside.
    Frame f{3, 2, 4, 4, false, -1, {}};
    // The indices cycle through 1, 2, 3 while a row holds 4, so rows start at different colours: 1
    // 2 3 1, then 2 3 1 2. Pixels taken from the wrong row are thus noticed.
    for (int i = 0; i < 16; ++i) f.rows.push_back(std::uint8_t(1 + i % 3));
    const std::vector<std::uint32_t> p = decoded(write_gif(dir, 6, 5, f));
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            // No upper bounds are needed, as the frame reaches past the right and bottom edges of
            // the screen.
            const bool inside = x >= 3 && y >= 2;
            // Goes back from screen to frame position: (5, 4) is frame column 2, row 2, so entry 2
            // * 4 + 2 = 10 and index 1 + 10 % 3 = 2.
            const std::uint32_t expected = inside ? colour(1 + ((y - 2) * 4 + x - 3) % 3) : 0;
            EXPECT_EQ(p[std::size_t(y * 6 + x)], expected) << x << "," << y;
        }
    }
}

TEST(GifReader, TransparentIndexAndInterlacedRows) {
    TempDir dir;
    Frame f{0, 0, 2, 10, true, 0, {}};
    // The left pixel of each row has the transparent index 0, the right one a colour that depends
    // on the row.
    for (int y = 0; y < 10; ++y) f.rows.insert(f.rows.end(), {0, std::uint8_t(1 + y % 3)});
    const std::vector<std::uint32_t> p = decoded(write_gif(dir, 2, 10, f));
    for (int y = 0; y < 10; ++y) {
        EXPECT_EQ(p[std::size_t(y * 2)], 0u) << "row " << y;
        // Row 8 is stored second, so a reader that ignored interlacing would show its index 3 in
        // row 1, where index 2 belongs.
        EXPECT_EQ(p[std::size_t(y * 2 + 1)], colour(1 + y % 3)) << "row " << y;
    }
}

}  // namespace
}  // namespace vgaimg::test
