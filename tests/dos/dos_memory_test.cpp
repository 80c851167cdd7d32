// The DOS programs short of conventional memory (DOSRUN -m): each works in
// what it needs and refuses cleanly below that.
#include <gtest/gtest.h>

#include "tests/dos/dos_harness.h"

namespace vga::test {
namespace {

TEST(DosMemory, ProgramsRunInWhatTheyNeedAndRefuseBelowIt) {
    std::vector<std::uint8_t> palette(768), pixels(64000);
    for (int i = 0; i < 768; ++i) palette[i] = static_cast<std::uint8_t>(i * 5);
    for (int i = 0; i < 64000; ++i) pixels[i] = static_cast<std::uint8_t>(i / 250);
    DosDrive drive;
    drive.add_program("GETPIC.COM");
    drive.add_program("EMBEROUT.COM");
    drive.write("PIC.IMG", picture_file(palette, pixels));
    drive.run({
        "DOSRUN -3 -m 16 G16 GETPIC.COM PIC.IMG 0 0 0 0",
        "DOSRUN -3 -m 8 G8 GETPIC.COM PIC.IMG 0 0 0 0",
        "DOSRUN -3 -m 200 E200 EMBEROUT.COM PIC.IMG 0",
        "DOSRUN -3 -m 150 E150 EMBEROUT.COM PIC.IMG 0",
    });

    const DosRun g16 = drive.result("G16");
    EXPECT_EQ(g16.status, 0);
    EXPECT_EQ(g16.display.mode, kModeGraphics);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), g16.display.pixels.begin()));

    // The start-up's own check: the program, its data and a stack do not fit.
    const DosRun g8 = drive.result("G8");
    EXPECT_EQ(g8.status, 1);
    EXPECT_EQ(g8.out, "Not enough memory.\n");
    EXPECT_EQ(g8.display.mode, kModeText);

    // EmberOut draws into whatever mode it finds: text mode here.
    const DosRun e200 = drive.result("E200");
    EXPECT_EQ(e200.status, 0);
    EXPECT_EQ(e200.err, "");

    const DosRun e150 = drive.result("E150");
    EXPECT_EQ(e150.status, 1);
    EXPECT_EQ(e150.out, "");
    EXPECT_EQ(e150.err, "malloc error!\n");
}

}  // namespace
}  // namespace vga::test
