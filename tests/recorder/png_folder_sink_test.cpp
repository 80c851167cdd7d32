#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/recorder/frame_folder.h"
#include "frontends/recorder/png_sinks.h"
#include "lib/png/png_file.h"
#include "lib/render/aspect_capture.h"
#include "lib/render/indexed_screen.h"
#include "tests/support/test_frames.h"
#include "tests/support/test_support.h"

namespace vga {
namespace {

namespace fs = std::filesystem;

Frame with_palette_of(Frame frame, int seed) {
    frame.dac = testing::pattern_frame(seed).dac;
    return frame;
}

// Frames that share their indices with the one before take its compressed
// pixels, and repeats its file; every file must still be exactly the one
// its frame alone makes.
TEST(PngFolderSink, EveryFrameIsTheFileItsFrameAloneWouldMake) {
    const Frame a = testing::pattern_frame(1);
    Frame masked = a;
    masked.pel_mask = 0x0F;  // same pixels, other indices
    Frame text = a;
    text.mode = kModeText;
    Frame text_other = text;
    text_other.text[5] = 0x7000;  // a cell with another background
    const std::vector<Frame> frames = {
        a,                      // compressed
        with_palette_of(a, 2),  // a fade: the same indices, another palette
        with_palette_of(a, 3),
        with_palette_of(a, 3),  // a repeat of a recoloured frame
        a,                      // the first palette again
        a,
        masked,  // the same pixels, but the mask changes the indices
        with_palette_of(masked, 5),
        a,
        text,  // the same pixels, shown as a text screen
        text_other,
        with_palette_of(text_other, 6),
        with_palette_of(text_other, 6),
        testing::pattern_frame(4),  // other pixels
        with_palette_of(testing::pattern_frame(4), 9),
    };
    test::TempDir temp;
    const fs::path folder = temp / "frames";
    {
        PngFolderSink sink(folder, 0);
        Recording recording({&sink}, Frame{});
        for (const Frame& frame : frames) recording.add(frame);
        if (const auto last = recording.ending(frames.back())) recording.add(*last);
        recording.finish();
    }
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const fs::path alone = temp / ("alone" + std::to_string(i) + ".png");
        write_png(alone, render(frames[i]), kFolderPngLevel);
        EXPECT_EQ(test::read_file(folder / frame_file_name(i + 1)), test::read_file(alone))
            << "frame " << i + 1;
    }
}

// Text screens as `vga shot` writes them, glyphs and all, at either size.
TEST(PngFolderSink, TextScreensAreWhatVgaShotWrites) {
    Frame changed = testing::text_frame(2);
    changed.text[100] = 0x2F41;
    const std::vector<Frame> frames = {testing::text_frame(1), changed};
    for (int scale : {0, 2}) {
        test::TempDir temp;
        const fs::path folder = temp / "frames";
        {
            PngFolderSink sink(folder, scale);
            for (const Frame& frame : frames) sink.add(frame);
            sink.finish();
        }
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const fs::path shot = temp / "shot.png";
            write_capture(shot, frames[i], scale, kFolderPngLevel);
            EXPECT_EQ(test::read_file(folder / frame_file_name(i + 1)), test::read_file(shot))
                << "scale " << scale << ", frame " << i + 1;
        }
    }
}

}  // namespace
}  // namespace vga
