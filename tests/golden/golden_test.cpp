// Whole shows against their recorded digests, frame by frame: any change to
// what the programs put on the screen shows here as the first frame that
// differs.  scripts/update-golden.sh re-records them after an intended change.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "lib/digest/deferred_digests.h"
#include "lib/digest/frame_digest.h"
#include "tests/support/test_support.h"

namespace vga::test {
namespace {

std::vector<std::string> lines_of(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct Golden {
    const char* file;
    const char* shell_line;  // $0 is build/bin, $1 the picture
    const char* picture;
};

class GoldenTest : public ::testing::TestWithParam<Golden> {};

TEST_P(GoldenTest, ShowMatchesItsRecording) {
    const Golden g = GetParam();
    const auto golden = lines_of(std::filesystem::path(VGA_SOURCE_DIR) / "tests/golden" / g.file);
    ASSERT_FALSE(golden.empty()) << g.file;
    TestAdapter adapter;
    std::vector<std::string> got;
    const ProgramRun run =
        adapter.run({"sh", "-c", g.shell_line, bin("").string(),
                     (std::filesystem::path(VGA_SOURCE_DIR) / "samples" / g.picture).string()},
                    [&](const Frame& f) { got.push_back(frame_digest_line(f)); });
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(got.size(), golden.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], golden[i]) << g.file << ": frame " << i + 1 << " differs";
}

INSTANTIATE_TEST_SUITE_P(
    Shows, GoldenTest,
    ::testing::Values(Golden{"sunset-show.txt",
                             "\"$0/getpic\" \"$1\" 70 140 70 0 && \"$0/EmberOut\" \"$1\" 300",
                             "sunset.img"},
                      Golden{"flower-blank-text.txt", "\"$0/getpic-blank\" \"$1\" 20 10 30 1",
                             "fresh-flower.img"}),
    [](const auto& info) {
        std::string name = info.param.file;
        name = name.substr(0, name.find('.'));
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// A run, each frame numbered, through changes of palette, memory and mode,
// and memory that changed behind a text screen.
std::vector<Frame> changing_run() {
    Frame graphics;
    graphics.mode = kModeGraphics;
    for (int i = 0; i < kPixelBytes; ++i) graphics.pixels[i] = static_cast<std::uint8_t>(i * 7);
    for (int i = 0; i < kDacBytes; ++i) graphics.dac[i] = static_cast<std::uint8_t>(i & 63);
    std::vector<Frame> run = {graphics, graphics};
    run.emplace_back(run.back()).dac[5] ^= 1;           // a fade step
    run.emplace_back(run.back()).pixels[63'999] ^= 1;   // one pixel
    run.emplace_back(run.back()).mode = kModeText;      // the same memory, now text
    run.emplace_back(run.back()).pixels[0] ^= 1;        // memory behind the text
    run.emplace_back(run.back()).text[1999] = 0x1741;   // one cell
    run.emplace_back(run.back()).mode = kModeGraphics;  // back, the memory changed meanwhile
    run.emplace_back(run.back()).pel_mask = 0x0F;       // not part of the line
    run.emplace_back(run.back()).mode = kModeText;      // the text of before
    run.push_back(graphics);
    for (std::size_t i = 0; i < run.size(); ++i) run[i].number = i + 1;
    return run;
}

// A run's lines take earlier digests for what did not change; each must
// still be the line the frame has on its own.
TEST(FrameDigests, EveryLineOfARunIsTheFramesOwnLine) {
    FrameDigests digests;
    for (const Frame& frame : changing_run())
        EXPECT_EQ(digests.line(frame), frame_digest_line(frame)) << "frame " << frame.number;
}

// Hashed when read, the lines are the same, however often the frames
// waiting are hashed on the way, because a bound is reached or the lines
// are read halfway; asking what a next frame's line would be changes none.
TEST(DeferredDigests, LinesAreTheFramesOwnWhenEverTheyAreHashed) {
    const std::vector<Frame> run = changing_run();
    std::string expected;
    for (const Frame& frame : run) expected += frame_digest_line(frame) + '\n';
    const struct {
        std::size_t screens, frames;
    } bounds[] = {{128, 4096}, {1, 4096}, {2, 3}, {128, 1}};
    for (const auto& bound : bounds) {
        for (const bool halfway : {false, true}) {
            SCOPED_TRACE(std::to_string(bound.screens) + " screens, " +
                         std::to_string(bound.frames) + " frames" +
                         (halfway ? ", read halfway" : ""));
            DeferredDigests digests(bound.screens, bound.frames);
            for (std::size_t i = 0; i < run.size(); ++i) {
                digests.add(run[i]);
                if (halfway && i == run.size() / 2) {
                    const std::string read = digests.lines();
                    EXPECT_EQ(read, expected.substr(0, read.size()));
                    EXPECT_EQ(digests.line_after(run[i + 1]), frame_digest_line(run[i + 1]));
                }
            }
            EXPECT_EQ(digests.lines(), expected);
        }
    }
}

}  // namespace
}  // namespace vga::test
