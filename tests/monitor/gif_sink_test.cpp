/*
 * Feeds frames to a GifSink and checks the file it leaves behind, or the error it throws. decode()
 * reads the finished GIF with giflib, and the tests compare the images with what render() gives
 * for the same frames. gif_slot() supplies the timing: a frame whose slot equals that of the frame
 * before it gets no image of its own, unless it is the last. A sink must be finished before its
 * file is decoded.
 */
#include "gif_sink.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "test_frames.h"
#include "test_support.h"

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
    // These checks are EXPECT, not ASSERT, because an ASSERT returns void and this function
    // returns a value; hence the separate return on null.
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
        // An image without a graphics control block ends up with a delay of 0, which the delay
        // checks then report.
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
    // Bound to temp_, so it must stay declared after it: members are initialised in declaration
    // order.
    const fs::path& dir_ = temp_.path();
};

TEST(GifSlot, KeepsFiftyFramesOfEverySeventyAndEveryKeptFrameLastsOneSlot) {
    // One second of retraces covers 50 slots of 2 cs; no slot is left empty.
    int kept = 0;
    // 70086 retraces in 50000 slots of 2 cs make 1000 seconds, a rate of 70.086 Hz; the long run
    // exposes rounding drift that 70 frames would hide.
    for (std::uint64_t i = 0; i < 70086; ++i) {
        if (i > 0) {
            ASSERT_LE(gif_slot(i) - gif_slot(i - 1), 1u) << "slot skipped at " << i;
        }
        if (i == 0 || gif_slot(i) != gif_slot(i - 1)) ++kept;
    }
    EXPECT_EQ(kept, 50000);
}

TEST_F(GifSinkTest, EveryKeptFrameComesBackWithItsOwnPaletteAndExactPixels) {
    const fs::path target = dir_ / "pattern.gif";
    std::vector<Frame> frames;
    for (int i = 0; i < 30; ++i) frames.push_back(testing::pattern_frame(i, i + 1));
    GifSink sink(target);
    for (const Frame& frame : frames) sink.add(frame);
    sink.finish();

    std::vector<int> kept;
    for (int i = 0; i < 30; ++i)
        if (i == 0 || gif_slot(i) != gif_slot(i - 1)) kept.push_back(i);
    // When frame 29 shares a slot with frame 28, the loop above leaves it out, yet the sink still
    // has to write it.
    if (kept.back() != 29) kept.push_back(29);  // the last frame always shows
    const auto images = decode(target);
    ASSERT_EQ(images.size(), kept.size());
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const IndexedImage expected = render(frames[kept[k]]);
        EXPECT_EQ(images[k].image.index, expected.index) << "image " << k;
        EXPECT_EQ(images[k].image.rgb, expected.rgb) << "image " << k;
        EXPECT_EQ(images[k].delay_cs, 2) << "image " << k;
    }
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
    // 50 slots of 2 cs are 100 cs; the 70 equal frames must merge into one image.
    EXPECT_EQ(images[0].delay_cs, 100);
    EXPECT_EQ(images[1].delay_cs, 2);
    EXPECT_EQ(images[0].image.index, render(still).index);
}

TEST_F(GifSinkTest, ATargetThatCannotBeWrittenIsNamed) {
    const fs::path target = dir_ / "missing-folder" / "x.gif";
    try {
        GifSink sink(target);
        // Reached only if the constructor succeeds, so the error must come at opening, before a
        // frame is added.
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(target.string()), std::string::npos)
            << error.what();
    }
}

}  // namespace
}  // namespace vga
