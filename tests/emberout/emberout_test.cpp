// EmberOut as a process: its frames, messages, exit statuses and the display
// it leaves behind, checked against the reference fire step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "adapter/frame_stream.h"
#include "tests/emberout/fire_reference.h"
#include "tests/support/test_support.h"

namespace vga::test {
namespace {

const char* const kUsage = " Usage: EmberOut Pic.img TimeFade(vbl/...)\n";

// Every heat value, in bands that differ from row to row, so that a step
// moves something everywhere; low values keep plenty of cells at 0.
std::vector<std::uint8_t> pattern_pixels() {
    std::vector<std::uint8_t> px(kPixelBytes);
    for (int i = 0; i < kPixelBytes; ++i) {
        const int row = i / kWidth, col = i % kWidth;
        px[i] = static_cast<std::uint8_t>(row % 50 < 10 ? 0 : (col * 3 + row * 7) ^ (i >> 9));
    }
    return px;
}

std::vector<std::uint8_t> grey_palette() {
    std::vector<std::uint8_t> pal(kDacBytes);
    for (int i = 0; i < kDacBytes; ++i) pal[i] = static_cast<std::uint8_t>(i / 3);
    return pal;
}

bool screen_is(const std::uint8_t* screen, const std::uint8_t* expected) {
    return std::equal(expected, expected + kPixelBytes, screen);
}

std::string quoted(const std::string& arg) { return "'" + arg + "'"; }

class EmberOutTest : public ::testing::Test {
  protected:
    EmberOutTest() {
        write_file(picture_, picture_file(grey_palette(), pixels_));
        // As after a viewer run that stayed in graphics mode.
        const ProgramRun viewer = adapter_.run({bin("getpic"), picture_, "0", "0", "0", "0"});
        EXPECT_EQ(viewer.status, 0);
        EXPECT_EQ(adapter_.state().mode, kModeGraphics);
    }

    // Retraces (frames) the run passed through.
    std::uint64_t frames_of(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {bin("EmberOut")};
        argv.insert(argv.end(), args.begin(), args.end());
        const std::uint64_t before = frame_count(adapter_.state());
        const ProgramRun run = adapter_.run(argv, [](const Frame&) {});
        EXPECT_EQ(run.status, 0);
        return frame_count(adapter_.state()) - before;
    }

    // The display as set-up leaves it: the picture in rows 0 to 199.
    fire_test::ReferenceFire burning(const std::vector<std::uint8_t>& pixels) {
        fire_test::ReferenceFire fire;
        std::copy(pixels.begin(), pixels.end(), fire.buf());
        return fire;
    }

    TestAdapter adapter_;
    TempDir files_;
    std::filesystem::path picture_ = files_ / "pic.img";
    std::vector<std::uint8_t> pixels_ = pattern_pixels();
    std::array<std::uint8_t, kDacBytes> fire_pal_ = fire_test::fire_palette_rule();
};

TEST_F(EmberOutTest, RunsCountPlusTwoFramesOrOneBelowMinusOne) {
    const struct {
        const char* count;
        std::uint64_t frames;
    } cases[] = {
        {"0", 2},
        {"5", 7},
        {"-1", 1},
        {"-7", 1},
        {"abc", 2},
        {"12xyz", 14},
        {"+3", 5},
        {"-", 2},
        {" \t\n\v\f\r4", 6},
        {"", 2},
        {"+-3", 2},
        {"007", 9},
        // Words vga run must hand over as they are.
        {"--", 2},
        {"-x", 2},
        {"[3,4]", 2},
        {"[]", 2},
        {"3 4", 5},
        // Outside 32 bits the number wraps: 2^32 + 2 is 2, 2^31 is -2^31.
        {"4294967298", 4},
        {"2147483648", 1},
        {"-4294967295", 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(frames_of({picture_, c.count}), c.frames) << '"' << c.count << '"';
    }
}

TEST_F(EmberOutTest, OddPictureNamesReachItAsWritten) {
    const InFolder here(files_.path());
    for (const char* name : {"--", "-x", "[a,b]", "a b", "grüße ✓.img"}) {
        write_file(name, picture_file(grey_palette(), pixels_));
        EXPECT_EQ(frames_of({name, "1"}), 3u) << name;
    }
}

TEST_F(EmberOutTest, EachFrameShowsOneMoreStepThroughTheFirePalette) {
    fire_test::ReferenceFire expected = burning(pixels_);
    std::uint64_t n = 0;
    const ProgramRun run = adapter_.run({bin("EmberOut"), picture_, "5"}, [&](const Frame& f) {
        // Frame n is the display before retrace n: the picture, then n - 1
        // steps.  After the 7 retraces comes the display as the program
        // left it, one more step on.
        ASSERT_LT(n, 8u);
        if (n++ > 0) expected.step();
        ASSERT_TRUE(screen_is(f.pixels.data(), expected.buf())) << "frame " << n;
        ASSERT_EQ(f.dac, fire_pal_) << "frame " << n;
        ASSERT_EQ(f.mode, kModeGraphics);
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(n, 8u);
    EXPECT_TRUE(screen_is(adapter_.state().memory, expected.buf()));
    EXPECT_EQ(adapter_.state().mode, kModeGraphics);
    EXPECT_TRUE(std::equal(fire_pal_.begin(), fire_pal_.end(), adapter_.state().dac));
}

// The palette goes out once, before the first wait; each frame then reads
// the status register until it finds a retrace, and nothing else.
TEST_F(EmberOutTest, TouchesThePortsOnlyForThePaletteAndTheRetraceBit) {
    const std::filesystem::path trace = files_ / "trace";
    setenv("VGA_TRACE", trace.c_str(), 1);
    const ProgramRun run = adapter_.run({bin("EmberOut"), picture_, "1"}, [](const Frame&) {});
    unsetenv("VGA_TRACE");
    EXPECT_EQ(run.status, 0);

    std::string expected = "out 3c8 00\n";
    char line[16];
    for (std::uint8_t c : fire_pal_) {
        std::snprintf(line, sizeof line, "out 3c9 %02x\n", c);
        expected += line;
    }
    for (int frame = 0; frame < 3; ++frame) expected += "in 3da 00\nin 3da 09\n";
    EXPECT_EQ(read_file(trace), expected);
}

TEST_F(EmberOutTest, ArgumentsAfterTheCountChangeNothing) {
    EXPECT_EQ(frames_of({picture_, "3", "99", "-1", "x"}), 5u);
    fire_test::ReferenceFire expected = burning(pixels_);
    for (int step = 0; step < 5; ++step) expected.step();
    EXPECT_TRUE(screen_is(adapter_.state().memory, expected.buf()));
}

TEST_F(EmberOutTest, SetsNoModeOfItsOwn) {
    TestAdapter text_mode;
    const ProgramRun run = text_mode.run({bin("EmberOut"), picture_, "1"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(text_mode.state().mode, kModeText);
    EXPECT_TRUE(std::equal(fire_pal_.begin(), fire_pal_.end(), text_mode.state().dac));
}

// What a file of `size` bytes puts on the screen before the first step.
TEST_F(EmberOutTest, ReadsThePixelsAsFarAsTheFileGoes) {
    const std::vector<std::uint8_t> palette = grey_palette();
    std::vector<std::uint8_t> cut_short = pixels_;
    std::fill(cut_short.begin() + (64000 - 896), cut_short.end(), 0);
    std::vector<std::uint8_t> header_only(kPixelBytes, 0);
    std::fill(header_only.begin(), header_only.begin() + 100, 0x5A);
    const struct {
        std::size_t size;
        const std::vector<std::uint8_t>& shown;
    } cases[] = {
        {64896, pixels_},
        {64896 + 5000, pixels_},  // the rest is never read
        {64000, cut_short},       // the last 896 pixels are missing: 0
        {100, header_only},       // only the header's start: the pixel read finds nothing
    };
    for (const auto& c : cases) {
        write_file(picture_, picture_file(palette, pixels_, c.size));
        const ProgramRun run = adapter_.run({bin("EmberOut"), picture_, "-2"});
        EXPECT_EQ(run.status, 0);
        ASSERT_FALSE(run.frames.empty());
        EXPECT_TRUE(screen_is(run.frames.front().pixels.data(), c.shown.data())) << c.size;
    }
}

// A run that ends before the display: status and streams, and whether it
// reached for the adapter at all (VGA_ADAPTER names a file not yet there).
struct EarlyEnd {
    int status;
    std::string out, err;
    bool adapter_created;
};

class EmberOutEarlyEndTest : public ::testing::Test {
  protected:
    EarlyEnd run(const std::vector<std::string>& args, const std::string& env = "") {
        const std::filesystem::path adapter = files_ / "adapter";
        std::string cmd = "env VGA_ADAPTER=" + quoted(adapter.string()) + " " + env + " " +
                          quoted(bin("EmberOut").string());
        for (const std::string& arg : args) cmd += " " + quoted(arg);
        const Finished run = run_shell(cmd);
        EarlyEnd end{run.status, run.out, run.err, std::filesystem::exists(adapter)};
        std::filesystem::remove(adapter);
        return end;
    }

    TempDir files_;
    std::filesystem::path picture_ = files_ / "pic.img";
};

TEST_F(EmberOutEarlyEndTest, TooFewArgumentsPrintUsage) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"pic.img"}}) {
        const EarlyEnd end = run(args);
        EXPECT_EQ(end.status, 1) << args.size();
        EXPECT_EQ(end.out, kUsage);
        EXPECT_EQ(end.err, "");
        EXPECT_FALSE(end.adapter_created);
    }
}

TEST_F(EmberOutEarlyEndTest, MissingPictureFileOrADirectory) {
    // A directory is refused as DOS refuses to open one.
    for (const std::filesystem::path& name : {files_ / "missing.img", files_.path()}) {
        SCOPED_TRACE(name);
        const EarlyEnd end = run({name.string(), "10"});
        EXPECT_EQ(end.status, 1);
        EXPECT_EQ(end.out, "");
        EXPECT_EQ(end.err, "Can't open pic file!\n");
        EXPECT_FALSE(end.adapter_created);
    }
}

TEST_F(EmberOutEarlyEndTest, NoMemoryForEitherBuffer) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the allocation shim cannot be preloaded ahead of the sanitizer runtime";
#endif
    write_file(picture_, picture_file(std::vector<std::uint8_t>(768, 0),
                                      std::vector<std::uint8_t>(kPixelBytes, 200)));
    const std::string preload = std::string("LD_PRELOAD=") + FAIL_ALLOC_LIBRARY;
    // The fire buffer's block (65,920 bytes and its three edge cells), then the picture's.
    for (const char* size : {"65923", "64000"}) {
        const EarlyEnd end = run({picture_.string(), "10"}, preload + " FAIL_ALLOC_SIZE=" + size);
        EXPECT_EQ(end.status, 1) << size;
        EXPECT_EQ(end.out, "");
        EXPECT_EQ(end.err, "malloc error!\n") << size;
        EXPECT_FALSE(end.adapter_created);
    }
    // The usage check comes first, whatever became of the fire buffer.
    const EarlyEnd end = run({picture_.string()}, preload + " FAIL_ALLOC_SIZE=65923");
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(end.out, kUsage);
    EXPECT_EQ(end.err, "");
}

// The two programs one after the other, as they are meant to run: 280
// frames of the viewer, then the picture under the fire palette and one
// more reference step each frame.  Everything has burnt out long before the
// last step, so the display after it equals the last frame.
TEST_F(EmberOutTest, FollowsAViewerRunFrameForFrame) {
    TestAdapter fresh;
    fire_test::ReferenceFire expected = burning(pixels_);
    std::uint64_t n = 0;
    const std::string line = bin("getpic").string() + " " + quoted(picture_.string()) +
                             " 70 140 70 0 && " + bin("EmberOut").string() + " " +
                             quoted(picture_.string()) + " 300";
    const ProgramRun run = fresh.run({"sh", "-c", line}, [&](const Frame& f) {
        ++n;
        ASSERT_EQ(f.mode, kModeGraphics) << "frame " << n;
        if (n <= 280) return;
        if (n > 281) expected.step();
        ASSERT_TRUE(screen_is(f.pixels.data(), expected.buf())) << "frame " << n;
        ASSERT_EQ(f.dac, fire_pal_) << "frame " << n;
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(n, 582u);
    EXPECT_EQ(frame_count(fresh.state()), 582u);
    expected.step();  // 302 steps in all
    EXPECT_TRUE(screen_is(fresh.state().memory, expected.buf()));
    EXPECT_TRUE(std::all_of(fresh.state().memory, fresh.state().memory + kPixelBytes,
                            [](std::uint8_t p) { return p == 0; }));
}

}  // namespace
}  // namespace vga::test
