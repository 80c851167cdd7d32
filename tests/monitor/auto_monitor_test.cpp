// A program that attaches to an adapter opens a monitor by itself when a
// display is there and no monitor shows the adapter yet; nothing else.
#include <gtest/gtest.h>

#include <filesystem>

#include "adapter/adapter_file.h"
#include "adapter/shared_state.h"
#include "tests/monitor/x_server.h"
#include "tests/support/process_output.h"
#include "tests/support/test_frames.h"
#include "tests/support/test_support.h"

namespace vga {
namespace {

namespace fs = std::filesystem;

struct AutoCase {
    const char* name;
    std::string environment;  // given to the command, after the display's
    std::string command;      // run through the shell; $GETPIC $VGA $PIC $ADAPTER set
    bool monitor_opens;
    Clock clock_after;
};

TEST(AutoMonitor, OpensOnlyWithADisplayAndWhenNotTurnedOff) {
    if (!testing::have_program("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    const test::TempDir temp;
    const fs::path& dir = temp.path();
    testing::write_picture(dir / "pic.img");
    const std::string show = "\"$GETPIC\" \"$PIC\" 3 2 3 0";
    const AutoCase cases[] = {
        {"a program on its own", "VGA_ADAPTER=$ADAPTER", show, true, Clock::Paced},
        // A program built away from vga (by vga cc) finds it on PATH.
        {"a program away from vga", "VGA_ADAPTER=$ADAPTER PATH=${VGA%/*}:/usr/bin:/bin",
         "cp \"$GETPIC\" \"$PIC.away\" && \"$PIC.away\" \"$PIC\" 3 2 3 0", true, Clock::Paced},
        {"VGA_NO_MONITOR=1", "VGA_ADAPTER=$ADAPTER VGA_NO_MONITOR=1", show, false, Clock::Virtual},
        {"no display", "VGA_ADAPTER=$ADAPTER DISPLAY= WAYLAND_DISPLAY=", show, false,
         Clock::Virtual},
        {"vga run", "", "\"$VGA\" run --adapter \"$ADAPTER\" -- " + show, false, Clock::Virtual},
        // The window of vga run --window belongs to the run and closes with it.
        {"vga run --window", "", "\"$VGA\" run --window --adapter \"$ADAPTER\" -- " + show, false,
         Clock::Paced},
    };
    for (const AutoCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::XServer x(640, 480);
        ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
        const fs::path adapter_path = dir / "adapter";
        fs::remove(adapter_path);
        AdapterFile adapter = AdapterFile::open(adapter_path);
        adapter.state().clock = static_cast<std::uint8_t>(Clock::Virtual);

        int status = -1;
        const std::string output = testing::run_output(
            "export GETPIC='" GETPIC "' VGA='" VGA_BINARY "' PIC='" + (dir / "pic.img").string() +
                "' ADAPTER='" + adapter_path.string() + "'; env DISPLAY=" + x.display() + " " +
                c.environment + " sh -c '" + c.command + "' 2>&1",
            &status);
        EXPECT_EQ(status, 0) << output;
        EXPECT_EQ(output, "");
        EXPECT_EQ(adapter.lock_held(Role::Monitor), c.monitor_opens);
        EXPECT_EQ(static_cast<Clock>(adapter.state().clock), c.clock_after);
        // Stopping the X server closes the monitor with it.
    }
}

}  // namespace
}  // namespace vga
