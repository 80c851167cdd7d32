#include "lib/render/screenshot.h"

#include <gtest/gtest.h>

#include "lib/png/png_file.h"
#include "lib/render/aspect_capture.h"
#include "lib/render/indexed_screen.h"
#include "tests/support/test_frames.h"
#include "tests/support/test_support.h"

namespace vga {
namespace {

namespace fs = std::filesystem;

TEST(Screenshot, WritesWhatVgaShotWritesAndNeverOverwrites) {
    const test::TempDir temp;
    const fs::path& dir = temp.path();
    const Frame frame = testing::pattern_frame(4, 42);
    const fs::path first = save_screenshot(frame, dir);
    const fs::path second = save_screenshot(frame, dir);
    EXPECT_EQ(first.filename(), "vga-000042.png");
    EXPECT_EQ(second.filename(), "vga-000042-2.png");
    write_png(dir / "shot.png", render(frame));
    // Read after the second save, so this also shows that the first file was left as it was.
    EXPECT_EQ(test::read_file(first), test::read_file(dir / "shot.png"));
    EXPECT_EQ(test::read_file(second), test::read_file(dir / "shot.png"));
}

// The monitor's --scale: F12 writes the same 4:3 picture as vga shot --scale.
TEST(Screenshot, ScaledIsTheAspectCapture) {
    const test::TempDir temp;
    const Frame frame = testing::pattern_frame(7, 9);
    const fs::path shot = save_screenshot(frame, temp.path(), 4);
    write_capture(temp / "shot.png", frame, 4);
    EXPECT_EQ(test::read_file(shot), test::read_file(temp / "shot.png"));
    const std::string bytes = test::read_file(shot);
    // Width sits in bytes 16 to 19 and height in 20 to 23, so at() needs 24 bytes.
    ASSERT_GT(bytes.size(), 24u);
    // The PNG header's width and height, big-endian.
    const auto at = [&](int i) {
        return static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << 24 |
               static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 16 |
               static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 2])) << 8 |
               static_cast<unsigned char>(bytes[i + 3]);
    };
    // Scale 4 makes 320 columns 1280 wide, and 4:3 then asks for 960 rows, not 4 * 200 = 800.
    EXPECT_EQ(at(16), 1280u);
    EXPECT_EQ(at(20), 960u);
}

}  // namespace
}  // namespace vga
