// The monitor in a real X server: the window's pixels, read back from the
// server by screenshot, must be the adapter's picture at 4:3, every source
// pixel a whole block.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "adapter/adapter_file.h"
#include "adapter/shared_state.h"
#include "lib/render/indexed_screen.h"
#include "tests/monitor/x_server.h"
#include "tests/support/process_output.h"
#include "tests/support/test_frames.h"
#include "tests/support/test_support.h"

namespace vga {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Screen {
    int width, height;
    std::string rgb;  // 8-bit red, green, blue, rows top first
};

Screen screenshot(const std::string& display, int width, int height) {
    return {width, height,
            testing::run_output("import -display " + display +
                                " -window root -depth 8 rgb:- 2>/dev/null")};
}

// Where the expected picture differs from the screen; "" when it is all there.
std::string mismatch(const Screen& screen, const IndexedImage& image, int block_w, int block_h,
                     int left, int top) {
    if (screen.rgb.size() != static_cast<std::size_t>(screen.width) * screen.height * 3)
        return "screenshot has " + std::to_string(screen.rgb.size()) + " bytes";
    for (int y = 0; y < kHeight * block_h; ++y)
        for (int x = 0; x < kWidth * block_w; ++x) {
            const int entry = image.index[(y / block_h) * kWidth + x / block_w];
            const char* dot = &screen.rgb[3 * ((top + y) * screen.width + left + x)];
            if (std::memcmp(dot, &image.rgb[3 * entry], 3) != 0)
                return "differs at window dot " + std::to_string(x) + "," + std::to_string(y);
        }
    return "";
}

class MonitorWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!testing::have_program("Xvfb") || !testing::have_program("import"))
            GTEST_SKIP() << "Xvfb or ImageMagick's import is not installed";
    }

    // Puts `frame` on the adapter as a program would have left it.
    void show_on_adapter(AdapterFile& adapter, const Frame& frame) {
        SharedState& s = adapter.state();
        s.mode = frame.mode;
        s.pel_mask = frame.pel_mask;
        std::memcpy(s.dac, frame.dac.data(), kDacBytes);
        std::memcpy(s.memory, frame.pixels.data(), kPixelBytes);
    }

    // Polls the screen until the picture is there (a window takes a moment
    // to map and draw); the last mismatch when it never is.
    std::string wait_for_picture(const std::string& display, int screen_w, int screen_h,
                                 const IndexedImage& image, int block_w, int block_h, int left,
                                 int top) {
        std::string why = "never looked";
        for (auto waited = 0ms; waited < 10s; waited += 100ms) {
            why = mismatch(screenshot(display, screen_w, screen_h), image, block_w, block_h, left,
                           top);
            if (why.empty()) return why;
            std::this_thread::sleep_for(100ms);
        }
        return why;
    }

    test::TempDir temp_;
    const fs::path& dir_ = temp_.path();
};

TEST_F(MonitorWindowTest, ShowsThePictureAtFourByThreeAndItsLaterChanges) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string renderer;  // SDL_RENDER_DRIVER; "" lets SDL choose
        int block_w, block_h, top;
    };
    const Case cases[] = {
        {"4:3 at 1600x1200 is 5x6", {"--size", "1600x1200"}, "", 5, 6, 0},
        {"square pixels at 1600x1200 are 5x5", {"--size", "1600x1200", "--square"}, "", 5, 5, 100},
        {"SDL's software renderer", {"--size", "1600x1200"}, "software", 5, 6, 0},
        {"OpenGL, where the server has it", {"--size", "1600x1200"}, "opengl", 5, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::XServer x(1600, 1200);
        ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
        const fs::path path = dir_ / "adapter";
        AdapterFile adapter = AdapterFile::open(path);
        const Frame picture = testing::pattern_frame(9);
        show_on_adapter(adapter, picture);

        std::vector<std::string> argv{VGA_BINARY, "monitor", "--adapter", path.string()};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        test::ProcessOptions options;
        options.env = {"DISPLAY=" + x.display(), "SDL_RENDER_DRIVER=" + c.renderer};
        test::MarkedProcess monitor(argv, options);
        EXPECT_EQ(wait_for_picture(x.display(), 1600, 1200, render(picture), c.block_w, c.block_h,
                                   0, c.top),
                  "");
        EXPECT_TRUE(adapter.lock_held(Role::Monitor));

        // With no program attached, a change shows without any retrace;
        // here a new picture seen through a pel mask.
        Frame changed = testing::pattern_frame(30);
        changed.pel_mask = 0x3C;
        show_on_adapter(adapter, changed);
        EXPECT_EQ(wait_for_picture(x.display(), 1600, 1200, render(changed), c.block_w, c.block_h,
                                   0, c.top),
                  "");
        // A change to one row and to one colour, which the window surface
        // draws and sends alone.
        std::fill_n(&changed.pixels[150 * kWidth], kWidth, 4);
        changed.dac[3 * 8] ^= 0x15;
        show_on_adapter(adapter, changed);
        EXPECT_EQ(wait_for_picture(x.display(), 1600, 1200, render(changed), c.block_w, c.block_h,
                                   0, c.top),
                  "");
        EXPECT_EQ(monitor.wait_for(std::chrono::milliseconds(0)), std::nullopt) << monitor.err();
    }
}

}  // namespace
}  // namespace vga

namespace vga {
namespace {

TEST(MonitorWithoutDisplay, FailsAtOnceSayingSo) {
    const test::TempDir temp;
    const fs::path adapter = temp / "adapter";
    int status = 0;
    const std::string output = testing::run_output(
        "'" VGA_BINARY "' reset --adapter '" + adapter.string() +
            "' && env DISPLAY= WAYLAND_DISPLAY= SDL_VIDEODRIVER= timeout 10 '" VGA_BINARY
            "' monitor --adapter '" +
            adapter.string() + "' 2>&1",
        &status);
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find("no display"), std::string::npos) << output;
}

}  // namespace
}  // namespace vga
