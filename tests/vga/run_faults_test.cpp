// vga run when things go wrong: a signal in the middle of a show or a
// recording, a recording that cannot be written, vga run killed outright.
// Each case says the status, what file remains, and that no process of the
// run is left behind.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <thread>

#include "frame_stream.h"
#include "process_output.h"
#include "retrace_clock.h"
#include "shared_state.h"
#include "test_support.h"

namespace vga::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What a whole recording of at least `frames` frames looks like, by kind.
void expect_whole(const fs::path& target, std::uint64_t frames) {
    SCOPED_TRACE(target);
    const std::string ending = target.extension().string();
    if (fs::is_directory(target)) {
        std::uint64_t pngs = 0;
        for (const auto& entry : fs::directory_iterator(target))
            pngs += entry.path().extension() == ".png";
        EXPECT_GE(pngs, frames);
        EXPECT_EQ(read_file(target / ".vga-frames"), "frames " + std::to_string(pngs) + "\n");
    } else if (ending == ".gif") {
        const std::string gif = read_file(target);
        EXPECT_EQ(gif.substr(0, 6), "GIF89a");
        EXPECT_EQ(gif.back(), ';') << "no trailer";
    } else if (ending == ".txt") {
        const std::string text = read_file(target);
        EXPECT_GE(std::count(text.begin(), text.end(), '\n'), static_cast<long>(frames));
        EXPECT_EQ(text.back(), '\n') << "cut mid-line";
    } else {
        // A video file ffmpeg itself reads to the end without a complaint.
        int status = -1;
        const std::string complaints = testing::run_output(
            "ffmpeg -v error -i '" + target.string() + "' -f null - 2>&1", &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(complaints, "");
    }
}

class RunFaultsTest : public ::testing::Test {
  protected:
    RunFaultsTest() {
        std::vector<std::uint8_t> pal(768), px(kPixelBytes);
        for (int i = 0; i < 768; ++i) pal[i] = static_cast<std::uint8_t>(i * 5);
        for (int i = 0; i < kPixelBytes; ++i) px[i] = static_cast<std::uint8_t>(i * 13 + i / 320);
        write_file(picture_, picture_file(pal, px));
        fs::create_directory(out_);
    }

    // vga run on the test's adapter: a paced show of some 12 seconds.
    std::vector<std::string> show(const std::string& clock, const std::string& target) const {
        std::vector<std::string> argv = {bin("vga").string(),      "run",     "--adapter",
                                         adapter_.path().string(), "--clock", clock};
        if (!target.empty()) argv.insert(argv.end(), {"--record", (out_ / target).string()});
        argv.insert(argv.end(),
                    {"--", bin("getpic").string(), picture_.string(), "70", "700", "70", "0"});
        return argv;
    }

    // Waits (asleep) until the show has passed `frames` retraces.
    bool shown(std::uint64_t frames) {
        for (int i = 0; i < 500; ++i) {
            if (frame_count(adapter_.state()) >= frames) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    TestAdapter adapter_;
    TempDir dir_;
    fs::path picture_ = dir_ / "p.img";
    fs::path out_ = dir_ / "out";
};

TEST_F(RunFaultsTest, ASignalEndsTheCommandAndTheRecordingIsFinishedWithWhatItShowed) {
    const bool ffmpeg = testing::have_program("ffmpeg");
    const struct {
        const char* target;  // "" for no recording
        int sig;
        bool to_group;  // as the terminal's Ctrl-C does, else to vga run alone
    } cases[] = {
        {"", SIGINT, true},        {"", SIGTERM, false},     {"", SIGHUP, false},
        {"x.gif", SIGINT, true},   {"x.txt", SIGQUIT, true}, {"frames/", SIGINT, true},
        {"x.png", SIGTERM, false}, {"x.mkv", SIGINT, true},  {"x.mp4", SIGINT, true},
        {"x.gif", SIGHUP, false},
    };
    for (const auto& c : cases) {
        const std::string target = c.target;
        if (!ffmpeg && (target.ends_with(".mkv") || target.ends_with(".mp4"))) continue;
        SCOPED_TRACE(target + " " + strsignal(c.sig) + (c.to_group ? " to the group" : ""));
        fs::remove_all(out_);
        fs::create_directory(out_);
        MarkedProcess run(show("paced", target));
        ASSERT_TRUE(shown(frame_count(adapter_.state()) + 8));
        if (c.to_group)
            run.signal_group(c.sig);
        else
            run.signal(c.sig);
        const auto signalled = std::chrono::steady_clock::now();
        EXPECT_EQ(run.wait(), 128 + c.sig) << run.err();
        EXPECT_TRUE(run.none_left_within(100ms));
        if (target.empty()) {
            EXPECT_LT(std::chrono::steady_clock::now() - signalled, 1s);
            continue;
        }
        expect_whole(out_ / target, 8);
        // Nothing but the recording: no temporary file beside it.
        const std::string name =
            target.ends_with('/') ? target.substr(0, target.size() - 1) : target;
        EXPECT_EQ(entries(out_), std::vector<std::string>{name});
    }
}

TEST_F(RunFaultsTest, ARecordingThatCannotBeWrittenStopsTheCommandAndLeavesNoFile) {
    const bool ffmpeg = testing::have_program("ffmpeg");
    // (.mp4 fails the same way as .mkv, through ffmpeg, only seconds later:
    // its encoder holds back its first output.)
    for (const char* target : {"x.gif", "x.txt", "x.mkv"}) {
        const std::string name = target;
        if (!ffmpeg && (name.ends_with(".mkv") || name.ends_with(".mp4"))) continue;
        SCOPED_TRACE(name);
        // As `ulimit -f 100` in the user's shell: files stop at 100 KiB.
        std::vector<std::string> argv = {"sh", "-c", "ulimit -f 100; exec \"$@\"", "sh"};
        const std::vector<std::string> run_show = show("virtual", name);
        argv.insert(argv.end(), run_show.begin(), run_show.end());
        MarkedProcess run(argv);
        EXPECT_EQ(run.wait(), 1);
        EXPECT_TRUE(run.none_left_within(100ms));
        const std::string err = run.err();
        EXPECT_NE(err.find((out_ / name).string()), std::string::npos) << err;
        EXPECT_NE(err.find("File too large"), std::string::npos) << err;
        EXPECT_EQ(entries(out_), std::vector<std::string>{});
    }
}

TEST_F(RunFaultsTest, VgaRunKilledOutrightTakesTheCommandWithIt) {
    for (const char* target : {"", "x.gif", "frames/"}) {
        SCOPED_TRACE(target);
        MarkedProcess run(show("paced", target));
        ASSERT_TRUE(shown(frame_count(adapter_.state()) + 8));
        run.signal(SIGKILL);
        EXPECT_EQ(run.wait(), 128 + SIGKILL);
        EXPECT_TRUE(run.none_left_within(1s));
        EXPECT_FALSE(fs::exists(out_ / "x.gif")) << "a cut recording under its final name";
        EXPECT_FALSE(adapter_.file().lock_held(Role::Driver));
    }
    // The frames the killed recording left are known as its own: a shorter
    // recording into the folder replaces them all.
    std::vector<std::string> argv = show("virtual", "frames/");
    argv.resize(argv.size() - 4);
    argv.insert(argv.end(), {"2", "0", "1", "0"});
    EXPECT_EQ(run_to_end(argv).status, 0);
    EXPECT_EQ(entries(out_ / "frames"),
              (std::vector<std::string>{".vga-frames", "000001.png", "000002.png", "000003.png"}));
}

TEST_F(RunFaultsTest, AStoredRetraceTimeInTheFutureRestartsThePace) {
    adapter_.state().clock = static_cast<std::uint8_t>(Clock::Paced);
    // As after a reboot: the stored time lies an hour ahead of the clock.
    adapter_.state().last_retrace_ns = monotonic_ns() + 3600'000'000'000;
    MarkedProcess run({bin("vga").string(), "run", "--adapter", adapter_.path().string(), "--",
                       bin("getpic").string(), picture_.string(), "3", "0", "0", "0"});
    // Three retraces take 43 ms; waiting for the stored time would take an hour.
    EXPECT_EQ(run.wait_for(2s), std::optional<int>(0)) << run.err();
}

}  // namespace
}  // namespace vga::test
