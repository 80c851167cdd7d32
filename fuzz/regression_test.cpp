// Every input the fuzzers ever found a fault with, and their seeds, replayed through the
// ordinary build: images through the vga-img executable as a user runs it, adapter files
// through the code that opens them.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/adapter_input.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using vga::test::TempDir;

std::vector<fs::path> inputs(const std::string& target) {
    std::vector<fs::path> files;
    for (const fs::path& folder :
         {fs::path(REGRESSIONS_DIR) / target, fs::path(CORPUS_DIR) / target}) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.is_regular_file() && entry.path().filename() != ".gitignore") {
                files.push_back(entry.path());
            }
        }
    }
    return files;
}

// Any image: converted (status 0), or refused with a message naming it (status 1) and nothing
// written; never a crash, a signal or a hang.
TEST(FuzzRegressions, EveryImageIsConvertedOrRefusedCleanly) {
    for (const fs::path& image : inputs("decode")) {
        SCOPED_TRACE(image.string());
        TempDir dir;
        const std::string line = "timeout 60 '" + std::string(VGA_IMG_EXE) + "' '" +
                                 image.string() + "' '" + (dir / "out.img").string() + "' 2>'" +
                                 (dir / "err").string() + "'";
        const int raw = std::system(line.c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        const int status = WEXITSTATUS(raw);
        const std::string err = vga::test::read_file(dir / "err");
        ASSERT_TRUE(status == 0 || status == 1) << "status " << status << ": " << err;
        if (status == 1) {
            EXPECT_EQ(err.rfind("vga-img: " + image.string() + ": ", 0), 0u) << err;
            EXPECT_FALSE(fs::exists(dir / "out.img"));
        }
    }
}

TEST(FuzzRegressions, EveryAdapterFileIsOpenedOrRefusedCleanly) {
    TempDir dir;
    for (const fs::path& input : inputs("adapter")) {
        SCOPED_TRACE(input.string());
        const std::string bytes = vga::test::read_file(input);
        vga::fuzz::openAdapterInput(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                    bytes.size(), dir / "adapter");
    }
}

}  // namespace
