#include "frontends/recorder/gif_sink.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <vector>

#include "frontends/recorder/gif_writer.h"
#include "frontends/recorder/stream_recording.h"
#include "lib/render/indexed_screen.h"
#include "tests/support/test_frames.h"
#include "tests/support/test_support.h"

namespace vga {
namespace {

namespace fs = std::filesystem;

struct DecodedImage {
    int delay_cs = 0;
    IndexedImage image;
};

// Reads every image back with giflib's own decoder; each `width` x `height`.
std::vector<DecodedImage> decode(const fs::path& path, int width = kWidth, int height = kHeight) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    EXPECT_NE(gif, nullptr) << GifErrorString(error);
    if (!gif) return {};
    EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
    std::vector<DecodedImage> images;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& saved = gif->SavedImages[i];
        EXPECT_EQ(saved.ImageDesc.Width, width);
        EXPECT_EQ(saved.ImageDesc.Height, height);
        const ColorMapObject* map = saved.ImageDesc.ColorMap;
        EXPECT_NE(map, nullptr) << "image " << i << " has no colour table of its own";
        DecodedImage decoded;
        GraphicsControlBlock control{};
        DGifSavedExtensionToGCB(gif, i, &control);
        decoded.delay_cs = control.DelayTime;
        decoded.image.width = width;
        decoded.image.height = height;
        decoded.image.index.assign(saved.RasterBits, saved.RasterBits + width * height);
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

// Text screens are drawn with their glyphs, as render() draws them for
// `vga shot`, at either size.
TEST_F(GifSinkTest, TextScreensShowTheirGlyphsAtEverySize) {
    Frame changed = testing::text_frame(2);
    for (int cell = 0; cell < 80; ++cell) changed.text[cell] = 0x4E41;  // yellow As on red
    for (int scale : {0, 2}) {
        SCOPED_TRACE(scale);
        const fs::path target = dir_ / ("text" + std::to_string(scale) + ".gif");
        GifSink sink(target, scale);
        sink.add(testing::text_frame(1));
        sink.add(changed);
        sink.finish();
        const GifSize size = gif_size(scale);
        const auto images = decode(target, size.width, size.height);
        ASSERT_EQ(images.size(), 2u);
        const IndexedImage expected = render(changed, size.width, size.height);
        EXPECT_EQ(images[1].image.index, expected.index);
        EXPECT_EQ(images[1].image.rgb, expected.rgb);
        // Yellow dots where the As are: glyphs, not only their cells' red.
        const auto& index = images[1].image.index;
        EXPECT_GT(std::count(index.begin(), index.begin() + size.width * size.height / 25,
                             kTextColourEntry[14]),
                  size.width);
    }
}

// The same animation giflib writes, image for image, from our coder: flat,
// patterned and noisy pictures (the noise fills the code table, which is
// cleared and filled again), at both sizes, with fades sharing pixels.
TEST(GifWriter, WritesWhatGiflibWrites) {
    std::mt19937 random(7);
    std::vector<IndexedImage> images;
    for (int size : {0, 2}) {
        const GifSize s = gif_size(size);
        IndexedImage flat = render(testing::pattern_frame(1), s.width, s.height);
        std::fill(flat.index.begin(), flat.index.end(), 9);
        IndexedImage noise = flat;
        for (auto& i : noise.index) i = static_cast<std::uint8_t>(random());
        images = {flat, render(testing::pattern_frame(3), s.width, s.height), noise,
                  render(testing::text_frame(), s.width, s.height)};
        IndexedImage fade = images.back();
        fade.rgb[10] ^= 0x55;
        images.push_back(fade);

        std::vector<std::uint8_t> ours = gif_header(s.width, s.height);
        for (std::size_t i = 0; i < images.size(); ++i) {
            const GifImage before = i > 0 ? gif_image(images[i - 1], 4) : GifImage{};
            const bool same = i > 0 && images[i].index == images[i - 1].index;
            const GifImage image =
                gif_image(images[i], unsigned(2 * i + 2), same ? &before : nullptr);
            ours.insert(ours.end(), image.bytes.begin(), image.bytes.end());
        }
        ours.push_back(kGifTrailer);

        std::vector<std::uint8_t> theirs;
        int error = 0;
        GifFileType* gif = EGifOpen(
            &theirs,
            [](GifFileType* g, const GifByteType* b, int n) {
                auto* out = static_cast<std::vector<std::uint8_t>*>(g->UserData);
                out->insert(out->end(), b, b + n);
                return n;
            },
            &error);
        ASSERT_NE(gif, nullptr);
        EGifSetGifVersion(gif, true);
        ASSERT_NE(EGifPutScreenDesc(gif, s.width, s.height, 8, 0, nullptr), GIF_ERROR);
        const GifByteType loop[3] = {1, 0, 0};
        EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
        EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
        EGifPutExtensionBlock(gif, 3, loop);
        EGifPutExtensionTrailer(gif);
        for (std::size_t i = 0; i < images.size(); ++i) {
            GraphicsControlBlock control{};
            control.DisposalMode = DISPOSE_DO_NOT;
            control.DelayTime = static_cast<int>(2 * i + 2);
            control.TransparentColor = NO_TRANSPARENT_COLOR;
            GifByteType extension[4];
            EGifGCBToExtension(&control, extension);
            GifColorType colours[256];
            for (int c = 0; c < 256; ++c)
                colours[c] = {images[i].rgb[3 * c], images[i].rgb[3 * c + 1],
                              images[i].rgb[3 * c + 2]};
            ColorMapObject* map = GifMakeMapObject(256, colours);
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
            EGifPutImageDesc(gif, 0, 0, s.width, s.height, false, map);
            GifFreeMapObject(map);
            for (int y = 0; y < s.height; ++y)
                ASSERT_NE(EGifPutLine(gif, images[i].index.data() + y * s.width, s.width),
                          GIF_ERROR);
        }
        ASSERT_NE(EGifCloseFile(gif, &error), GIF_ERROR);
        EXPECT_TRUE(ours == theirs)
            << "scale " << size << ": " << ours.size() << " bytes against " << theirs.size();
    }
}

// A show with still frames and fades, at both sizes, ending on a repeat in
// a dropped slot or on another picture: the file the recorder writes, the
// bytes the page makes in memory, those it makes from its change stream
// when saved, and those of every frame added as a frame of its own (no
// repeats) are one GIF.
TEST_F(GifSinkTest, TheFileTheMemoryAndTheReplayedStreamAreOneGif) {
    std::vector<Frame> frames;
    for (int i = 0; i < 40; ++i) {
        Frame frame = testing::pattern_frame(i / 5, i + 1);                   // five of each
        if (i % 7 == 3 && i < 30) frame.dac = testing::pattern_frame(i).dac;  // a fade step
        frames.push_back(frame);
    }
    ASSERT_EQ(gif_slot(39), gif_slot(38)) << "the last frame is to be dropped";
    for (int scale : {0, 2}) {
        for (const Frame& display : {frames.back(), testing::text_frame(41)}) {
            SCOPED_TRACE("scale " + std::to_string(scale) + ", ending on mode " +
                         std::to_string(display.mode));
            const fs::path target = dir_ / "show.gif";
            const GifSize size = gif_size(scale);
            GifSink file(target, scale);
            GifMemorySink memory(size), direct(size);
            StreamSink stream;
            Recording recording({&file, &memory, &stream}, Frame{});
            for (const Frame& frame : frames) {
                recording.add(frame);
                direct.add(frame);
            }
            if (const auto last = recording.ending(display)) recording.add(*last);
            recording.finish();
            if (!(display == frames.back())) direct.add(display);
            direct.finish();

            GifMemorySink replayed(size);
            replay(stream.with_ending(std::nullopt), replayed);
            const std::string written = test::read_file(target);
            EXPECT_TRUE(std::vector<std::uint8_t>(written.begin(), written.end()) ==
                        memory.bytes());
            EXPECT_TRUE(replayed.bytes() == memory.bytes());
            EXPECT_TRUE(direct.bytes() == memory.bytes());
            EXPECT_EQ(replayed.images(), file.images());
            const auto images = decode(target, size.width, size.height);
            ASSERT_FALSE(images.empty());
            EXPECT_EQ(images.back().image.index, render(display, size.width, size.height).index)
                << "the display it ended on";
        }
    }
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
