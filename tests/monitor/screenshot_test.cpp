/*
 * Saves one frame twice into a temporary folder and checks the file names, and the bytes against a
 * PNG written directly from the same frame.
 */
#include "screenshot.h"

#include <gtest/gtest.h>

#include "png_file.h"
#include "test_frames.h"
#include "test_support.h"

namespace vga {
namespace {

namespace fs = std::filesystem;

TEST(Screenshot, WritesWhatVgaShotWritesAndNeverOverwrites) {
    const test::TempDir temp;
    const fs::path& dir = temp.path();
    const Frame frame = testing::pattern_frame(4, 42);
    const fs::path first = save_screenshot(frame, dir);
    const fs::path second = save_screenshot(frame, dir);
    // Frame number 42 is padded to six digits; the second save gets the suffix -2.
    EXPECT_EQ(first.filename(), "vga-000042.png");
    EXPECT_EQ(second.filename(), "vga-000042-2.png");
    write_png(dir / "shot.png", render(frame));
    EXPECT_EQ(test::read_file(first), test::read_file(dir / "shot.png"));
    EXPECT_EQ(test::read_file(second), test::read_file(dir / "shot.png"));
}

}  // namespace
}  // namespace vga
