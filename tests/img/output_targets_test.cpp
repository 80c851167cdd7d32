// Where the tools' pictures may go: files named by their ending (any case), standard output,
// devices and FIFOs written into and never replaced; endings they cannot write refused.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "lib/convert/picture_file.h"
#include "tests/img/img_test_support.h"

namespace vgaimg::test {
namespace {

namespace fs = std::filesystem;

const std::string kPngSignature = "\x89PNG\r\n\x1a\n";

// A shell line that copies what arrives in `fifo` to `copy` while `command` writes it, with the
// command's status.
std::string reader_then(const fs::path& fifo, const fs::path& copy, const std::string& command) {
    return "( cat " + quoted(fifo) + " > " + quoted(copy) + " & " + command +
           "; status=$?; wait; exit $status )";
}

std::string sample(const char* name) { return (fs::path(SAMPLES_DIR) / name).string(); }

TEST(OutputTargets, EndingChoosesTheFormatInAnyCase) {
    TempDir dir;
    ASSERT_EQ(run_tool({sample("water-drop.jpg"), (dir / "P.IMG").string()}).status, 0);
    EXPECT_EQ(fs::file_size(dir / "P.IMG"), kPictureFileSize);
    ASSERT_EQ(run_tool({(dir / "P.IMG").string(), (dir / "Q.Png").string()}).status, 0);
    EXPECT_EQ(read_file(dir / "Q.Png").substr(0, 8), kPngSignature);
}

// A name the tool cannot write is a mistake on the command line: misuse.
TEST(OutputTargets, EndingsTheToolCannotWriteAreRefused) {
    const struct {
        std::string in, out, message;
    } cases[] = {
        {"water-drop.img", "out.jpg", "out.jpg: cannot write .jpg files"},
        {"water-drop.img", "out.BMP", "out.BMP: cannot write .bmp files"},
        {"water-drop.jpg", "out", "out: cannot write a file without an ending"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        TempDir dir;
        const RunResult run = run_tool({sample(c.in.c_str()), (dir / c.out).string()});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_TRUE(entries(dir.path()).empty());
    }
}

// "-" and a FIFO take the kind IN does not have: a picture from an image, a PNG from a picture.
TEST(OutputTargets, StandardOutputAndFifosAreWrittenIntoAndStay) {
    const RunResult picture = run_tool({sample("water-drop.jpg"), "-"});
    ASSERT_EQ(picture.status, 0) << picture.err;
    EXPECT_EQ(picture.out.size(), kPictureFileSize);
    const RunResult png = run_tool({sample("water-drop.img"), "-"});
    ASSERT_EQ(png.status, 0) << png.err;
    EXPECT_EQ(png.out.substr(0, 8), kPngSignature);

    TempDir dir;
    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const RunResult run = run_shell(reader_then(
        fifo, dir / "got",
        quoted(VGA_IMG_EXE) + " " + quoted(sample("water-drop.img")) + " " + quoted(fifo)));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(read_file(dir / "got").substr(0, 8), kPngSignature);
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"got", "pipe"}));
}

TEST(OutputTargets, VgaShotWritesPngOnlyAndNeverReplacesAFifo) {
    TempDir dir;
    ASSERT_EQ(run_shell(quoted(VGA_EXE) + " reset --adapter " + quoted(dir / "adapter")).status, 0);
    const std::string vga = quoted(VGA_EXE) + " shot --adapter " + quoted(dir / "adapter") + " ";
    const RunResult jpg = run_shell(vga + quoted(dir / "shot.jpg"));
    EXPECT_EQ(jpg.status, 2);
    EXPECT_NE(jpg.err.find("vga shot writes PNG"), std::string::npos) << jpg.err;
    EXPECT_FALSE(fs::exists(dir / "shot.jpg"));

    const RunResult out = run_shell(vga + "-");
    ASSERT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.out.substr(0, 8), kPngSignature) << "nothing but the PNG on standard output";

    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const RunResult piped = run_shell(reader_then(fifo, dir / "got", vga + quoted(fifo)));
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(read_file(dir / "got").substr(0, 8), kPngSignature);
}

}  // namespace
}  // namespace vgaimg::test
