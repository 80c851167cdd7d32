// Every shipped picture, shown by the programs on a virtual adapter.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "lib/convert/picture_file.h"
#include "tests/img/img_test_support.h"
#include "tools/img/decode_image.h"

namespace vgaimg::test {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> shipped_pictures() {
    std::vector<fs::path> pictures;
    for (const auto& e : fs::directory_iterator(SAMPLES_DIR)) {
        if (e.path().extension() == ".img") pictures.push_back(e.path());
    }
    std::sort(pictures.begin(), pictures.end());
    return pictures;
}

// With one retrace each for fade-in, hold and fade-out, the last frame is at full strength:
// it must show exactly what the converter's PNG export says the picture looks like.
TEST(SamplesOnScreen, GetpicShowsEveryShippedPictureAsTheExportSaysItLooks) {
    const std::vector<fs::path> pictures = shipped_pictures();
    ASSERT_GE(pictures.size(), 2u);
    for (const fs::path& picture : pictures) {
        SCOPED_TRACE(picture.filename().string());
        TempDir dir;
        const RunResult run = run_shell(quoted(VGA_EXE) + " run --clock virtual --record " +
                                        quoted(dir / "last.png") + " -- " + quoted(GETPIC_EXE) +
                                        " " + quoted(picture) + " 1 1 1 0");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(rgb_pixels(decode_image(dir / "last.png")),
                  shown_pixels(read_picture_file(picture)));
    }
}

TEST(SamplesOnScreen, EmberOutBurnsEveryShippedPictureAfterGetpic) {
#ifndef EMBEROUT_EXE
    GTEST_SKIP() << "EmberOut is not built yet";
#else
    for (const fs::path& picture : shipped_pictures()) {
        SCOPED_TRACE(picture.filename().string());
        const std::string pic = quoted(picture);
        const RunResult run =
            run_shell(quoted(VGA_EXE) + " run --clock virtual -- sh -c \"" + quoted(GETPIC_EXE) +
                      " " + pic + " 1 1 1 0 && " + quoted(EMBEROUT_EXE) + " " + pic + " 20\"");
        EXPECT_EQ(run.status, 0) << run.err;
    }
#endif
}

}  // namespace
}  // namespace vgaimg::test
