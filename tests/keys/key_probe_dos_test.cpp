// The key probe on the virtual adapter (through vga run) and in DOSBox:
// with no key typed, and with keys put into the buffer by int 16h AH=05h,
// every line must agree.
#include <gtest/gtest.h>

#include "tests/dos/dos_harness.h"

namespace vga::test {
namespace {

TEST(KeyProbe, TheKeyboardBiosAnswersAsDosBoxDoes) {
    TempDir dir;
    const int status = run_process(
        {bin("vga").string(), "run", "--clock", "virtual", "--", bin("key-probe").string()},
        dir.path(), {"VGA_NO_MONITOR=1"}, dir / "host.out", dir / "host.err",
        std::chrono::seconds(20));
    EXPECT_EQ(status, 0) << read_file(dir / "host.err");
    DosDrive drive;
    drive.add_program("KEYPROBE.COM");
    drive.run({"DOSRUN -3 K KEYPROBE.COM"});
    const DosRun dos = drive.result("K");
    EXPECT_EQ(dos.status, 0) << dos.err;
    EXPECT_EQ(read_file(dir / "host.out"), dos.out);
}

}  // namespace
}  // namespace vga::test
