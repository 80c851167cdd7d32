#include "frontends/recorder/gif_sink.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "tests/support/test_frames.h"
#include "tests/support/test_support.h"

namespace vga {
namespace {

namespace fs = std::filesystem;

struct DecodedImage {
    int delay_cs = 0;
    IndexedImage image;
};

// Reads every image back with giflib's own decoder.
std::vector<DecodedImage> decode(const fs::path& path) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    EXPECT_NE(gif, nullptr) << GifErrorString(error);
    if (!gif) return {};
    EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
    std::vector<DecodedImage> images;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& saved = gif->SavedImages[i];
        EXPECT_EQ(saved.ImageDesc.Width, kWidth);
        EXPECT_EQ(saved.ImageDesc.Height, kHeight);
        const ColorMapObject* map = saved.ImageDesc.ColorMap;
        EXPECT_NE(map, nullptr) << "image " << i << " has no colour table of its own";
        DecodedImage decoded;
        GraphicsControlBlock control{};
        DGifSavedExtensionToGCB(gif, i, &control);
        decoded.delay_cs = control.DelayTime;
        std::copy_n(saved.RasterBits, kPixelBytes, decoded.image.index.begin());
        for (int c = 0; map && c < map->ColorCount && c < 256; ++c) {
            decoded.image.rgb[3 * c] = map->Colors[c].Red;
            decoded.image.rgb[3 * c + 1] = map->Colors[c].Green;
            decoded.image.rgb[3 * c + 2] = map->Colors[c].Blue;
        }
        images.push_back(decoded);
    }
    DGifCloseFile(gif, &error);
    return images;
}

class GifSinkTest : public ::testing::Test {
  protected:
    test::TempDir temp_;
    const fs::path& dir_ = temp_.path();
};

TEST(GifSlot, KeepsFiftyFramesOfEverySeventyAndEveryKeptFrameLastsOneSlot) {
    // One second of retraces covers 50 slots of 2 cs; no slot is left empty.
    int kept = 0;
    for (std::uint64_t i = 0; i < 70086; ++i) {
        if (i > 0) {
            ASSERT_LE(gif_slot(i) - gif_slot(i - 1), 1u) << "slot skipped at " << i;
        }
        if (i == 0 || gif_slot(i) != gif_slot(i - 1)) ++kept;
    }
    EXPECT_EQ(kept, 50000);
}

// Records frames that all differ and checks that every frame the slots
// keep (and the last) comes back exact, with its palette, for one slot.
void expect_every_kept_frame(const fs::path& target, const std::vector<Frame>& frames) {
    GifSink sink(target);
    for (const Frame& frame : frames) sink.add(frame);
    sink.finish();

    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (i == 0 || gif_slot(i) != gif_slot(i - 1)) kept.push_back(i);
    if (kept.back() != frames.size() - 1) kept.push_back(frames.size() - 1);  // always shown
    const auto images = decode(target);
    ASSERT_EQ(images.size(), kept.size());
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const IndexedImage expected = render(frames[kept[k]]);
        EXPECT_EQ(images[k].image.index, expected.index) << "image " << k;
        EXPECT_EQ(images[k].image.rgb, expected.rgb) << "image " << k;
        EXPECT_EQ(images[k].delay_cs, 2) << "image " << k;
    }
}

TEST_F(GifSinkTest, EveryKeptFrameComesBackWithItsOwnPaletteAndExactPixels) {
    std::vector<Frame> frames;
    for (int i = 0; i < 30; ++i) frames.push_back(testing::pattern_frame(i, i + 1));
    expect_every_kept_frame(dir_ / "pattern.gif", frames);
}

TEST_F(GifSinkTest, FadesKeepEveryPaletteOverPixelsCompressedOnce) {
    // Runs of frames with the same indices and changing palettes (a fade),
    // other pixels between them, and the first pixels again after those.
    const Frame first = testing::pattern_frame(1);
    const Frame other = testing::pattern_frame(7);
    std::vector<Frame> frames;
    for (int step = 0; step < 10; ++step) {
        for (const Frame* pixels : {&first, &other, &first}) {
            Frame frame = *pixels;
            frame.dac = testing::pattern_frame(10 + static_cast<int>(frames.size())).dac;
            frames.push_back(frame);
        }
    }
    expect_every_kept_frame(dir_ / "fade.gif", frames);
}

TEST_F(GifSinkTest, UnchangedFramesLengthenOneImageToTheRealDuration) {
    // One second of a still picture, then one more picture: the first image
    // plays for the second's 50 slots.
    const fs::path target = dir_ / "still.gif";
    GifSink sink(target);
    const Frame still = testing::pattern_frame(1);
    for (int i = 0; i < 70; ++i) sink.add(still);
    sink.add(testing::pattern_frame(2));
    sink.finish();
    const auto images = decode(target);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].delay_cs, 100);
    EXPECT_EQ(images[1].delay_cs, 2);
    EXPECT_EQ(images[0].image.index, render(still).index);
}

TEST_F(GifSinkTest, ATargetThatCannotBeWrittenIsNamed) {
    const fs::path target = dir_ / "missing-folder" / "x.gif";
    try {
        GifSink sink(target);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(target.string()), std::string::npos)
            << error.what();
    }
}

}  // namespace
}  // namespace vga
