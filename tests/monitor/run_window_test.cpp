// The window of `vga run --window` belongs to the run: it shows the end of
// the show for a moment and closes with the run (or, with --hold, when the
// user closes it); no monitor outlives the adapter it shows.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <thread>

#include "adapter/adapter_file.h"
#include "adapter/frame_stream.h"
#include "tests/monitor/x_server.h"
#include "tests/support/process_output.h"
#include "tests/support/test_frames.h"
#include "tests/support/test_support.h"

namespace vga {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class RunWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!testing::have_program("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_FALSE(x_.display().empty()) << "Xvfb did not start";
        setenv("DISPLAY", x_.display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("VGA_NO_MONITOR");
        testing::write_picture(picture_);
    }

    // vga run with a window on the test's adapter, a 9-retrace show.
    std::vector<std::string> show(const char* window_option) const {
        return {test::bin("vga").string(),
                "run",
                window_option,
                "--adapter",
                adapter_path_.string(),
                "--",
                GETPIC,
                picture_.string(),
                "3",
                "3",
                "3",
                "0"};
    }

    // Waits (asleep) until `done` holds, up to `limit`.
    template <typename Done>
    bool within(std::chrono::milliseconds limit, Done done) {
        for (auto waited = 0ms; waited < limit; waited += 10ms) {
            if (done()) return true;
            std::this_thread::sleep_for(10ms);
        }
        return done();
    }

    // The names of the windows on the display, when xwininfo is there.
    std::string window_names() const {
        if (!testing::have_program("xwininfo")) return "";
        return testing::run_output("xwininfo -root -tree -display " + x_.display());
    }

    bool show_over() {
        return frame_count(adapter_.state()) >= 9 && !adapter_.lock_held(Role::Driver);
    }

    testing::XServer x_{640, 480};
    test::TempDir dir_;
    fs::path picture_ = dir_ / "p.img";
    fs::path adapter_path_ = dir_ / "adapter";
    AdapterFile adapter_ = AdapterFile::open(adapter_path_);
};

TEST_F(RunWindowTest, TheWindowShowsTheEndForAMomentAndClosesWithTheRun) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const std::uint64_t before = frame_count(adapter_.state());
        test::MarkedProcess run(show("--window"));
        ASSERT_TRUE(within(5s, [&] {
            return frame_count(adapter_.state()) >= before + 9 && !adapter_.lock_held(Role::Driver);
        }));
        // The show is over; its last frame is still up, the run not yet done.
        EXPECT_TRUE(adapter_.lock_held(Role::Monitor));
        EXPECT_EQ(run.wait_for(300ms), std::nullopt);
        if (round == 0 && testing::have_program("xwininfo")) {
            EXPECT_NE(window_names().find("vga monitor: getpic " + picture_.string() + " 3 3 3 0"),
                      std::string::npos)
                << window_names();
        }
        EXPECT_EQ(run.wait_for(2s), std::optional<int>(0)) << run.err();
        EXPECT_TRUE(run.none_left_within(100ms)) << "a monitor was left behind";
        EXPECT_FALSE(adapter_.lock_held(Role::Monitor));
    }
}

TEST_F(RunWindowTest, HoldWaitsForTheWindowWhichClosesWhenItsAdapterGoes) {
    test::MarkedProcess run(show("--hold"));
    ASSERT_TRUE(within(5s, [&] { return show_over(); }));
    EXPECT_EQ(run.wait_for(1500ms), std::nullopt) << "did not hold";
    EXPECT_TRUE(adapter_.lock_held(Role::Monitor));
    if (testing::have_program("xwininfo")) {
        EXPECT_NE(window_names().find("finished, Esc closes"), std::string::npos) << window_names();
    }
    // Removing the adapter closes the window, and so ends the run.
    fs::remove(adapter_path_);
    EXPECT_EQ(run.wait_for(2s), std::optional<int>(0)) << run.err();
    EXPECT_TRUE(run.none_left_within(100ms));
}

TEST_F(RunWindowTest, ASignalWhileTheWindowComesUpEndsTheRunBeforeTheCommand) {
    const fs::path temp = dir_ / "tmp";
    const fs::path ran = dir_ / "ran";
    fs::create_directory(temp);
    for (const int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(sig));
        test::MarkedProcess run({"env", "TMPDIR=" + temp.string(), test::bin("vga").string(), "run",
                                 "--window", "--", "touch", ran.string()});
        // vga run and its monitor, which is not up yet.
        ASSERT_TRUE(within(5s, [&] { return run.left().size() >= 2; }));
        run.signal(sig);
        EXPECT_EQ(run.wait_for(2s), std::optional<int>(128 + sig)) << run.err();
        EXPECT_TRUE(run.none_left_within(1s));
        EXPECT_FALSE(fs::exists(ran)) << "the command ran";
        EXPECT_EQ(test::entries(temp), std::vector<std::string>{})
            << "the temporary adapter stayed";
    }
}

TEST_F(RunWindowTest, AMonitorAProgramOpenedClosesWhenItsAdapterIsReplaced) {
    // A program on its own opens a monitor that outlives it, not its adapter.
    test::MarkedProcess program({"env", "VGA_ADAPTER=" + adapter_path_.string(), GETPIC,
                                 picture_.string(), "1", "0", "1", "0"});
    EXPECT_EQ(program.wait(), 0) << program.err();
    ASSERT_TRUE(adapter_.lock_held(Role::Monitor));
    EXPECT_FALSE(program.none_left_within(300ms)) << "the monitor did not stay";
    AdapterFile::replace(adapter_path_);
    AdapterFile::open(adapter_path_);
    EXPECT_TRUE(program.none_left_within(2s)) << "the monitor outlived its adapter";
}

TEST_F(RunWindowTest, AProgramStartedAsAMonitorComesUpOpensNoWindowOfItsOwn) {
    if (!testing::have_program("xwininfo")) GTEST_SKIP() << "xwininfo is not installed";
    // As `vga monitor & getpic ...` in a shell: both start at once.
    test::MarkedProcess monitor(
        {test::bin("vga").string(), "monitor", "--adapter", adapter_path_.string()});
    test::MarkedProcess program({"env", "VGA_ADAPTER=" + adapter_path_.string(), GETPIC,
                                 picture_.string(), "3", "3", "3", "0"});
    EXPECT_EQ(program.wait_for(10s), std::optional<int>(0)) << program.err();
    // A monitor of the program's own would have shown the adapter by now; it gave way.
    EXPECT_TRUE(program.none_left_within(1s)) << "the program's own monitor stayed";
    ASSERT_TRUE(within(5s, [&] { return adapter_.lock_held(Role::Monitor); }));
    std::this_thread::sleep_for(300ms);
    const std::string names = window_names();
    std::size_t windows = 0;
    for (std::size_t at = 0; (at = names.find("\"vga monitor", at)) != std::string::npos; ++at)
        ++windows;
    EXPECT_EQ(windows, 1u) << names;
    EXPECT_EQ(monitor.err(), "");
}

}  // namespace
}  // namespace vga
