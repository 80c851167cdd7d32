#include "frontends/video/video_sink.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "frontends/video/av_video.h"
#include "lib/render/indexed_screen.h"
#include "tests/support/process_output.h"
#include "tests/support/test_frames.h"
#include "tests/support/test_support.h"

namespace vga {
namespace {

namespace fs = std::filesystem;
using testing::run_output;

// The format the target row of `target`'s ending names.
const VideoFormat& format_of(const fs::path& target) {
    return *find_target_type(lower_ending(target))->video;
}

class VideoSinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!testing::have_program("ffmpeg") || !testing::have_program("ffprobe"))
            GTEST_SKIP() << "ffmpeg is not installed";
    }

    std::vector<Frame> record(const fs::path& target, int count) {
        std::vector<Frame> frames;
        for (int i = 0; i < count; ++i) frames.push_back(testing::pattern_frame(i * 5, i + 1));
        record(target, frames);
        return frames;
    }

    void record(const fs::path& target, const std::vector<Frame>& frames) {
        VideoSink sink(target, format_of(target));
        for (const Frame& frame : frames) sink.add(frame);
        sink.finish();
    }

    std::string probe(const fs::path& file, const std::string& entries) {
        return run_output("ffprobe -v error -select_streams v:0 -count_frames -show_entries " +
                          entries + " -of default=noprint_wrappers=1 '" + file.string() + "'");
    }

    test::TempDir temp_;
    const fs::path& dir_ = temp_.path();
};

// Text screens among them, drawn with their glyphs as render() draws them.
TEST_F(VideoSinkTest, ArchiveFormatsGiveBackEveryFrameExactlyAt4By3) {
    for (const char* ending : {".mkv", ".avi"}) {
        SCOPED_TRACE(ending);
        const fs::path target = dir_ / (std::string("run") + ending);
        std::vector<Frame> frames;
        for (int i = 0; i < 12; ++i)
            frames.push_back(i % 5 == 2 ? testing::text_frame(i + 1)
                                        : testing::pattern_frame(i * 5, i + 1));
        record(target, frames);
        EXPECT_EQ(probe(target, "stream=width,height,display_aspect_ratio,nb_read_frames"),
                  "width=320\nheight=200\ndisplay_aspect_ratio=4:3\nnb_read_frames=12\n");
        const std::string rgb =
            run_output("ffmpeg -v error -i '" + target.string() + "' -f rawvideo -pix_fmt rgb24 -");
        ASSERT_EQ(rgb.size(), frames.size() * kPixelBytes * 3);
        for (std::size_t f = 0; f < frames.size(); ++f) {
            const IndexedImage image = render(frames[f]);
            int wrong = 0;
            for (int i = 0; i < kPixelBytes * 3; ++i)
                if (static_cast<std::uint8_t>(rgb[f * kPixelBytes * 3 + i]) !=
                    image.rgb[3 * image.index[i / 3] + i % 3])
                    ++wrong;
            EXPECT_EQ(wrong, 0) << "frame " << f;
        }
    }
}

TEST_F(VideoSinkTest, SharedFormatsPlayAt70086FpsIn1600By1200) {
    // WebM counts time in milliseconds, so its rate is 70.086 rounded there.
    for (const auto& [ending, tolerance] : {std::pair{".mp4", 1e-9}, {".webm", 1e-3}}) {
        SCOPED_TRACE(ending);
        const fs::path target = dir_ / (std::string("run") + ending);
        record(target, 20);
        EXPECT_EQ(probe(target, "stream=width,height,nb_read_frames"),
                  "width=1600\nheight=1200\nnb_read_frames=20\n");
        const std::string rate = probe(target, "stream=r_frame_rate");
        long numerator = 0, denominator = 0;
        ASSERT_EQ(std::sscanf(rate.c_str(), "r_frame_rate=%ld/%ld", &numerator, &denominator), 2)
            << rate;
        EXPECT_NEAR(static_cast<double>(numerator) / denominator, 70.086, tolerance) << rate;
    }
}

TEST_F(VideoSinkTest, ATargetThatLooksLikeAnOptionIsStillAFile) {
    const fs::path target = dir_ / "-y.mkv";
    record(target, 1);
    EXPECT_TRUE(fs::exists(target));
}

// The encoders are the library's: no program is looked for on PATH.
TEST_F(VideoSinkTest, RecordsWithNoEncoderProgramOnPath) {
    const char* old_path = std::getenv("PATH");
    const std::string saved = old_path ? old_path : "";
    setenv("PATH", dir_.c_str(), 1);
    for (const char* ending : {".mkv", ".avi", ".mp4", ".webm"}) {
        SCOPED_TRACE(ending);
        EXPECT_NO_THROW(record(dir_ / (std::string("run") + ending), 2));
    }
    setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(test::entries(dir_),
              (std::vector<std::string>{"run.avi", "run.mkv", "run.mp4", "run.webm"}));
}

TEST(VideoEncoderTest, AnEncoderTheLibraryLacksIsNamed) {
    EncoderSettings settings;
    settings.codec = "no-such-encoder";
    try {
        VideoEncoder encoder(settings);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("no-such-encoder"), std::string::npos)
            << error.what();
    }
}

// Players read the colour tags to turn YUV back into RGB; a file converted
// with one matrix and tagged (or read) with another comes back shifted.
TEST_F(VideoSinkTest, SharedFormatsGiveBackThePaletteColoursOfFlatAreas) {
    // Four quadrants: a dark colour, a mid grey, a saturated red, a light teal.
    const std::uint8_t dac[4][3] = {{4, 2, 6}, {32, 32, 32}, {63, 0, 0}, {20, 50, 45}};
    Frame frame = testing::pattern_frame(0);
    for (int q = 0; q < 4; ++q) std::copy_n(dac[q], 3, &frame.dac[3 * q]);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            frame.pixels[y * kWidth + x] = static_cast<std::uint8_t>((y >= 100) * 2 + (x >= 160));
    const IndexedImage image = render(frame);
    for (const char* ending : {".mp4", ".webm"}) {
        SCOPED_TRACE(ending);
        const fs::path target = dir_ / (std::string("flat") + ending);
        {
            VideoSink sink(target, format_of(target));
            for (int i = 0; i < 3; ++i) sink.add(frame);
            sink.finish();
        }
        EXPECT_EQ(probe(target, "stream=color_space,color_primaries,color_transfer,color_range"),
                  "color_range=tv\ncolor_space=bt709\ncolor_transfer=bt709\n"
                  "color_primaries=bt709\n");
        // Decoded as a careful player does: by the file's tags, rounding
        // accurately (ffmpeg's fast default loses up to 2 per component).
        const std::string rgb = run_output(
            "ffmpeg -v error -i '" + target.string() +
            "' -frames:v 1 -sws_flags accurate_rnd+full_chroma_int -f rawvideo -pix_fmt rgb24 -");
        ASSERT_EQ(rgb.size(), 1600u * 1200 * 3);
        for (int q = 0; q < 4; ++q) {
            // The middle of the quadrant, well away from its edges.
            const int x0 = (q % 2) * 800 + 200, y0 = (q / 2) * 600 + 150;
            double sum[3] = {0, 0, 0};
            for (int y = y0; y < y0 + 300; ++y)
                for (int x = x0; x < x0 + 400; ++x)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += static_cast<std::uint8_t>(rgb[(y * 1600 + x) * 3 + c]);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(sum[c] / (300 * 400), image.rgb[3 * q + c], 1.0)
                    << "quadrant " << q << " component " << c;
        }
    }
}

}  // namespace
}  // namespace vga
