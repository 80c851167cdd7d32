// Aspect-correct captures: `--scale N` writes the screen at 4:3, N times
// 320x240, whole-factor blocks with only the fraction of a row smoothed.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <string>
#include <vector>

#include "adapter/frame_stream.h"
#include "adapter/shared_state.h"
#include "frontends/recorder/gif_sink.h"
#include "tests/support/process_output.h"
#include "tests/support/test_support.h"

namespace vga::test {
namespace {

struct RgbPng {
    png_uint_32 width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // 3 bytes a dot
};

RgbPng read_rgb_png(const std::filesystem::path& path) {
    RgbPng result;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return result;
    image.format = PNG_FORMAT_RGB;
    result.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, result.rgb.data(), 0, nullptr)) return {};
    result.width = image.width;
    result.height = image.height;
    return result;
}

class CaptureTest : public ::testing::Test {
  protected:
    CaptureTest() {
        // Every pixel of a row one colour, neighbouring rows and columns apart.
        SharedState& s = adapter_.state();
        s.mode = kModeGraphics;
        for (int i = 0; i < 256; ++i) {
            s.dac[3 * i] = static_cast<std::uint8_t>(i % 64);
            s.dac[3 * i + 1] = static_cast<std::uint8_t>((i * 5) % 64);
            s.dac[3 * i + 2] = static_cast<std::uint8_t>(63 - i % 64);
        }
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                s.memory[y * kWidth + x] = static_cast<std::uint8_t>((x / 8 + y * 3) % 256);
    }
    // The 8-bit colour of source pixel (x, y).
    std::array<std::uint8_t, 3> colour(int x, int y) const {
        const std::uint8_t* c = &adapter_.state().dac[3 * adapter_.state().memory[y * kWidth + x]];
        std::array<std::uint8_t, 3> rgb;
        for (int k = 0; k < 3; ++k) rgb[k] = static_cast<std::uint8_t>(c[k] << 2 | c[k] >> 4);
        return rgb;
    }
    int shot(const std::string& args) {
        int status = 0;
        testing::run_output(bin("vga").string() + " shot --adapter '" + adapter_.path().string() +
                                "' " + args + " 2>&1",
                            &status);
        return status;
    }
    TestAdapter adapter_;
    TempDir dir_;
};

TEST_F(CaptureTest, ScaledShotsAreFourToThreeWithSharpPixels) {
    for (const int scale : {2, 4, 5}) {
        SCOPED_TRACE(scale);
        const auto file = dir_ / ("shot" + std::to_string(scale) + ".png");
        ASSERT_EQ(shot("--scale " + std::to_string(scale) + " '" + file.string() + "'"), 0);
        const RgbPng png = read_rgb_png(file);
        ASSERT_EQ(png.width, 320u * scale);
        ASSERT_EQ(png.height, 240u * scale);
        const double tall = 1.2 * scale;  // dots a source row covers
        int plain_rows = 0;
        for (png_uint_32 y = 0; y < png.height; ++y) {
            // A dot row whose centre lies a dot or more inside one source
            // row's band is that row's colour exactly, in blocks `scale` wide.
            const double at = (y + 0.5) / tall;
            const int row = static_cast<int>(at);
            const double from_edge = std::min(at - row, row + 1 - at) * tall;
            if (scale % 5 != 0 && from_edge < 1.0) continue;
            ++plain_rows;
            for (png_uint_32 x = 0; x < png.width; ++x) {
                const auto want = colour(static_cast<int>(x / scale), row);
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(png.rgb[(y * png.width + x) * 3 + k], want[k])
                        << "dot " << x << "," << y;
            }
        }
        // Whole factors (5: 5x6) are blocks throughout.
        if (scale == 5) {
            EXPECT_EQ(plain_rows, 1200);
        }
        EXPECT_GT(plain_rows, 0);
    }
}

TEST_F(CaptureTest, ScaleOutsideItsRangeIsMisuseAndWritesNothing) {
    for (const char* scale : {"0", "11", "x"}) {
        SCOPED_TRACE(scale);
        EXPECT_EQ(shot(std::string("--scale ") + scale + " '" + (dir_ / "no.png").string() + "'"),
                  2);
        EXPECT_FALSE(std::filesystem::exists(dir_ / "no.png"));
    }
}

// GIF keeps each frame's palette, so it cannot blend: columns repeat
// `scale` times and each row is the source row under its centre.
TEST_F(CaptureTest, ScaledGifsRepeatWholePixels) {
    const auto file = dir_ / "scaled.gif";
    const Frame frame = snapshot(adapter_.state());
    {
        GifSink sink(file, 2);
        sink.add(frame);
        sink.finish();
    }
    int error = 0;
    GifFileType* gif = DGifOpenFileName(file.c_str(), &error);
    ASSERT_NE(gif, nullptr) << GifErrorString(error);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    ASSERT_EQ(gif->ImageCount, 1);
    const SavedImage& image = gif->SavedImages[0];
    ASSERT_EQ(image.ImageDesc.Width, 640);
    ASSERT_EQ(image.ImageDesc.Height, 480);
    int wrong = 0;
    for (int y = 0; y < 480; ++y) {
        const int row = static_cast<int>((y + 0.5) / 2.4);
        for (int x = 0; x < 640; ++x)
            wrong += image.RasterBits[y * 640 + x] != frame.pixels[row * kWidth + x / 2];
    }
    EXPECT_EQ(wrong, 0);
    DGifCloseFile(gif, &error);
}

}  // namespace
}  // namespace vga::test
