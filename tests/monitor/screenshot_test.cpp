#include "screenshot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "png_file.h"
#include "test_frames.h"

namespace vga {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Screenshot, WritesWhatVgaShotWritesAndNeverOverwrites) {
    const fs::path dir = fs::temp_directory_path() / ("screenshot-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const Frame frame = testing::pattern_frame(4, 42);
    const fs::path first = save_screenshot(frame, dir);
    const fs::path second = save_screenshot(frame, dir);
    EXPECT_EQ(first.filename(), "vga-000042.png");
    EXPECT_EQ(second.filename(), "vga-000042-2.png");
    write_png(dir / "shot.png", render(frame));
    EXPECT_EQ(contents(first), contents(dir / "shot.png"));
    EXPECT_EQ(contents(second), contents(dir / "shot.png"));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace vga
