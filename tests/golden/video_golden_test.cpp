// Video recordings against the checksums of files the recorder made before:
// every packet of the archive formats (several encoders each coding groups
// of pictures must still make the one encoder's file), every decoded frame
// of the shared formats (scaling, colour conversion and encoder settings).
// scripts/update-golden.sh re-records them after an intended change.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/process_output.h"
#include "tests/support/test_support.h"

namespace vga::test {
namespace {

namespace fs = std::filesystem;

struct VideoGolden {
    const char* ending;
    const char* checked;  // "packets" (stream copied) or "frames" (decoded)
};

class VideoGoldenTest : public ::testing::TestWithParam<VideoGolden> {};

TEST_P(VideoGoldenTest, RecordingMatchesItsChecksums) {
    const VideoGolden g = GetParam();
    if (!testing::have_program("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed to read it";
    const fs::path golden = fs::path(VGA_SOURCE_DIR) / "tests/golden/video" /
                            (std::string("sunset-short.") + g.ending + "." + g.checked);
    TempDir dir;
    const fs::path target = dir / (std::string("show.") + g.ending);
    const fs::path picture = fs::path(VGA_SOURCE_DIR) / "samples/sunset.img";
    const Finished run =
        run_to_end({bin("vga").string(), "run", "--clock", "virtual", "--record", target.string(),
                    "--", "sh", "-c", "\"$1\" \"$3\" 10 20 10 0 && \"$2\" \"$3\" 300", "sh",
                    bin("getpic").string(), bin("EmberOut").string(), picture.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string copy = std::string(g.checked) == "packets" ? "-c copy " : "";
    EXPECT_EQ(testing::run_output("ffmpeg -v error -i '" + target.string() + "' " + copy +
                                  "-f framemd5 -"),
              read_file(golden))
        << "differs from " << golden;
}

INSTANTIATE_TEST_SUITE_P(Videos, VideoGoldenTest,
                         ::testing::Values(VideoGolden{"mkv", "packets"},
                                           VideoGolden{"avi", "packets"},
                                           VideoGolden{"mp4", "frames"},
                                           VideoGolden{"webm", "frames"}),
                         [](const auto& info) { return std::string(info.param.ending); });

}  // namespace
}  // namespace vga::test
