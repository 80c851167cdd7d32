// On DOS standard error is the screen: a program's last message must still
// be there when it has ended.
#include <gtest/gtest.h>

#include "tests/dos/dos_harness.h"

namespace vga::test {
namespace {

std::string text_row(const DisplayState& d, int row) {
    std::string line;
    for (int col = 0; col < 80; ++col) line += static_cast<char>(d.text[(row * 80 + col) * 2]);
    return line.substr(0, line.find_last_not_of(' ') + 1);
}

TEST(DosConsole, GetpicsMessageAboutAMissingFileStaysOnTheTextScreen) {
    DosDrive drive;
    drive.add_program("GETPIC.COM");
    drive.run({"cls", "GETPIC.COM NOPE.IMG 0 0 0 0", "DOSRUN SCREEN"});
    const DosRun screen = drive.result("SCREEN");
    EXPECT_EQ(screen.display.mode, kModeText);
    EXPECT_EQ(text_row(screen.display, 0),
              "getpic: can't open NOPE.IMG: No such file or directory");
}

}  // namespace
}  // namespace vga::test
