// vga run when things go wrong: a signal in the middle of a show or a
// recording, a recording that cannot be written, vga run killed outright.
// Each case says the status, what file remains, and that no process of the
// run is left behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

#include "adapter/frame_stream.h"
#include "adapter/retrace_clock.h"
#include "adapter/shared_state.h"
#include "tests/support/process_output.h"
#include "tests/support/test_support.h"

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

// CPU time (user and system, every thread) that process `pid` has used.
std::chrono::milliseconds cpu_time(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14) ticks += std::stoll(field);  // utime, stime
    return std::chrono::milliseconds(ticks * 1000 / sysconf(_SC_CLK_TCK));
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

    // The same show as a shell's command line, as the README runs it: the
    // shell's children are the run's grandchildren.
    std::vector<std::string> show_in_shell(const std::string& clock) const {
        std::vector<std::string> argv = show(clock, "");
        argv.resize(argv.size() - 6);
        argv.insert(argv.end(),
                    {"sh", "-c", "\"$1\" \"$3\" 70 700 70 0 && \"$2\" \"$3\" 300", "sh",
                     bin("getpic").string(), bin("EmberOut").string(), picture_.string()});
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
        bool in_shell = false;
    } cases[] = {
        {"", SIGINT, true},
        {"", SIGTERM, false},
        {"", SIGHUP, false},
        {"x.gif", SIGINT, true},
        {"x.txt", SIGQUIT, true},
        {"frames/", SIGINT, true},
        {"x.png", SIGTERM, false},
        {"x.mkv", SIGINT, true},
        {"x.mp4", SIGINT, true},
        {"x.gif", SIGHUP, false},
        // The show run by a shell: the signal reaches the shell's child too,
        // and vga run killed outright still takes it along.
        {"", SIGTERM, false, true},
        {"", SIGINT, false, true},
        {"", SIGKILL, false, true},
    };
    for (const auto& c : cases) {
        const std::string target = c.target;
        if (!ffmpeg && (target.ends_with(".mkv") || target.ends_with(".mp4"))) continue;
        SCOPED_TRACE(target + " " + strsignal(c.sig) + (c.to_group ? " to the group" : "") +
                     (c.in_shell ? " in a shell" : ""));
        fs::remove_all(out_);
        fs::create_directory(out_);
        MarkedProcess run(c.in_shell ? show_in_shell("paced") : show("paced", target));
        ASSERT_TRUE(shown(frame_count(adapter_.state()) + 8));
        if (c.to_group)
            run.signal_group(c.sig);
        else
            run.signal(c.sig);
        const auto signalled = std::chrono::steady_clock::now();
        EXPECT_EQ(run.wait(), 128 + c.sig) << run.err();
        EXPECT_TRUE(run.none_left_within(1s));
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
    for (const char* target : {"x.gif", "x.txt", "x.mkv", "x.avi", "x.mp4", "x.webm"}) {
        const std::string name = target;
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

// A small file system of its own fills up mid-show, or as the video's end
// (its index, the encoder's last frames) is written; only root may mount one.
TEST_F(RunFaultsTest, AFullDiskFailsTheRecordingOnceAndLeavesNoFile) {
    const fs::path small = dir_ / "small";
    fs::create_directory(small);
    if (::geteuid() != 0 ||
        testing::run_output("mount -t tmpfs -o size=2m tmpfs '" + small.string() + "' 2>&1") != "")
        GTEST_SKIP() << "cannot mount a small file system here";
    struct Unmount {
        fs::path at;
        ~Unmount() { testing::run_output("umount '" + at.string() + "'"); }
    } unmount{small};
    for (const char* target : {"a.webm", "a.mp4", "a.mkv", "a.avi"}) {
        SCOPED_TRACE(target);
        const Finished run = run_to_end({bin("vga").string(), "run", "--clock", "virtual",
                                         "--record", (small / target).string(), "--", "sh", "-c",
                                         "\"$1\" \"$3\" 70 140 70 0 && \"$2\" \"$3\" $4", "sh",
                                         bin("getpic").string(), bin("EmberOut").string(),
                                         picture_.string(), "3000"});
        EXPECT_EQ(run.status, 1) << run.err;
        const std::string said =
            "vga run: " + (small / target).string() + ": cannot write: No space left on device\n";
        EXPECT_EQ(run.err, said);
        EXPECT_EQ(entries(small), std::vector<std::string>{});
    }
}

TEST_F(RunFaultsTest, AFifoWhoseReaderLeftIsAFailedRecording) {
    for (const char* target : {"x.gif", "x.txt"}) {
        SCOPED_TRACE(target);
        const fs::path fifo = out_ / target;
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        MarkedProcess reader({"head", "-c", "100", fifo.string()});
        MarkedProcess run(show("virtual", target));
        EXPECT_EQ(run.wait(), 1);
        EXPECT_NE(run.err().find(fifo.string() + ": cannot write: Broken pipe"), std::string::npos)
            << run.err();
        EXPECT_TRUE(run.none_left_within(100ms));
        EXPECT_EQ(reader.wait(), 0);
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
        // A process gives up its memory (and so its environment) a moment
        // before its files and locks.
        for (int i = 0; i < 100 && adapter_.file().lock_held(Role::Driver); ++i)
            std::this_thread::sleep_for(10ms);
        EXPECT_FALSE(adapter_.file().lock_held(Role::Driver));
    }
    // The frames the killed recording left are known as its own: a shorter
    // recording into the folder replaces them all.
    std::vector<std::string> argv = show("virtual", "frames/");
    argv.resize(argv.size() - 4);
    argv.insert(argv.end(), {"2", "0", "1", "0"});
    EXPECT_EQ(run_to_end(argv).status, 0);
    // A kill in the middle of writing a frame leaves that frame's hidden
    // temporary behind (nothing can remove it); frames under their own names
    // are the earlier recording's no more.
    std::vector<std::string> names = entries(out_ / "frames");
    std::erase_if(names, [](const std::string& name) {
        return name.starts_with(".") && name.ends_with(".png");
    });
    EXPECT_EQ(names,
              (std::vector<std::string>{".vga-frames", "000001.png", "000002.png", "000003.png"}));
}

// Frame counters in the file that neither the driver nor the recorder leaves
// (written by something else) are started again from, by `vga run --record`
// and `vga record` alike: frames keep coming, nobody spins a core waiting,
// and a signal still ends the recording with a whole file.
TEST_F(RunFaultsTest, ImpossibleFrameCountersAreStartedAgainFromNotWaitedOn) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    const struct {
        std::atomic<std::uint64_t> SharedState::*counter;
        std::uint64_t value;
    } cases[] = {
        {&SharedState::retraces, 0xfffffffffffffff0},
        {&SharedState::retraces, 0},
        {&SharedState::consumed, kMax},
    };
    for (const bool by_record : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(by_record ? "vga record" : "vga run") + " " +
                         (c.counter == &SharedState::retraces ? "retraces=" : "consumed=") +
                         std::to_string(c.value));
            fs::remove_all(out_);
            fs::create_directory(out_);
            const fs::path gif = out_ / "x.gif";
            SharedState& s = adapter_.state();
            std::optional<MarkedProcess> program;
            std::optional<MarkedProcess> recorder;
            if (by_record) {
                s.clock = static_cast<std::uint8_t>(Clock::Paced);
                recorder.emplace(std::vector<std::string>{bin("vga").string(), "record",
                                                          "--adapter", adapter_.path().string(),
                                                          gif.string()});
                for (int i = 0; i < 500 && !adapter_.file().lock_held(Role::Recorder); ++i)
                    std::this_thread::sleep_for(10ms);
                program.emplace(std::vector<std::string>{
                    "env", "VGA_ADAPTER=" + adapter_.path().string(), "VGA_NO_MONITOR=1",
                    bin("getpic").string(), picture_.string(), "70", "700", "70", "0"});
            } else {
                recorder.emplace(show("paced", "x.gif"));
            }
            ASSERT_TRUE(shown(frame_count(s) + 8));
            (s.*c.counter).store(c.value);
            const std::uint64_t from = frame_count(s);
            const auto cpu_before = cpu_time(recorder->pid());
            const auto wall_before = std::chrono::steady_clock::now();
            bool moved = false;
            for (int i = 0; i < 300 && !moved; ++i) {
                moved = frame_count(s) - from >= 30;
                std::this_thread::sleep_for(10ms);
            }
            EXPECT_TRUE(moved) << "the show stopped";
            const auto wall = std::chrono::steady_clock::now() - wall_before;
            EXPECT_LT(cpu_time(recorder->pid()) - cpu_before, wall / 2) << "a core spun";
            recorder->signal(SIGTERM);
            const std::optional<int> status = recorder->wait_for(1s);
            ASSERT_TRUE(status) << "the signal did not end it";
            EXPECT_EQ(*status, by_record ? 0 : 128 + SIGTERM) << recorder->err();
            expect_whole(gif, 8);
            if (program) program->signal(SIGTERM);
        }
    }
}

// The adapter's file cut short (truncated) under every kind of process
// attached to it: each says so, naming the adapter, and fails; a recording
// fails as a whole, leaving nothing behind.
TEST_F(RunFaultsTest, AnAdapterFileCutShortIsSaidByEveryProcessOnIt) {
    const fs::path adapter = dir_ / "cut";
    const std::string said =
        "adapter " + adapter.string() + ": its file was truncated while in use";
    const std::vector<std::string> getpic = {
        bin("getpic").string(), picture_.string(), "70", "700", "70", "0"};
    std::vector<std::string> program = {"env", "VGA_ADAPTER=" + adapter.string(),
                                        "VGA_NO_MONITOR=1"};
    program.insert(program.end(), getpic.begin(), getpic.end());
    const auto vga = [&](const std::string& command, std::vector<std::string> args,
                         bool then_getpic = false) {
        // (The monitor's window on no display at all.)
        args.insert(args.begin(), {"env", "SDL_VIDEODRIVER=dummy", bin("vga").string(), command,
                                   "--adapter", adapter.string()});
        if (then_getpic) args.insert(args.end(), getpic.begin(), getpic.end());
        return args;
    };
    const std::string gif = (out_ / "x.gif").string();
    const struct {
        const char* name;
        std::vector<std::string> watcher;  // started first, when not empty
        std::vector<std::string> driver;
        int watcher_status, driver_status;
        const char* who;  // whose message is looked for
    } cases[] = {
        {"getpic alone", {}, program, 0, 3, "getpic"},
        {"vga run", {}, vga("run", {"--clock", "paced", "--"}, true), 0, 3, "getpic"},
        {"vga run --record",
         {},
         vga("run", {"--clock", "paced", "--record", gif, "--"}, true),
         0,
         1,
         "vga run"},
        {"vga record", vga("record", {gif}), program, 1, 3, "vga record"},
        {"vga monitor", vga("monitor", {}), program, 1, 3, "vga monitor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(out_);
        fs::create_directory(out_);
        fs::remove(adapter);
        std::optional<AdapterFile> file(AdapterFile::reset(adapter));
        std::optional<MarkedProcess> watcher;
        if (!c.watcher.empty()) {
            watcher.emplace(c.watcher);
            for (int i = 0;
                 i < 500 && !file->lock_held(Role::Recorder) && !file->lock_held(Role::Monitor);
                 ++i)
                std::this_thread::sleep_for(10ms);
        }
        MarkedProcess driver(c.driver);
        for (int i = 0; i < 500 && frame_count(file->state()) < 8; ++i)
            std::this_thread::sleep_for(10ms);
        ASSERT_GE(frame_count(file->state()), 8u) << driver.err();
        ASSERT_EQ(::truncate(adapter.c_str(), 0), 0);
        const std::optional<int> driven = driver.wait_for(2s);
        ASSERT_TRUE(driven) << "still running";
        EXPECT_EQ(*driven, c.driver_status) << driver.err();
        std::string err = driver.err();
        if (watcher) {
            const std::optional<int> watched = watcher->wait_for(2s);
            ASSERT_TRUE(watched) << "still running";
            EXPECT_EQ(*watched, c.watcher_status) << watcher->err();
            if (std::string_view(c.who) != "getpic") err = watcher->err();
        }
        EXPECT_NE(err.find(std::string(c.who) + ": " + said), std::string::npos) << err;
        EXPECT_EQ(entries(out_), std::vector<std::string>{});
        // This process too had the file mapped, and lives on.
        EXPECT_EQ(frame_count(file->state()), 0u);
        EXPECT_THROW(file->check_intact(), AdapterError);
    }
}

TEST_F(RunFaultsTest, VgaRunKilledOutrightLeavesNeitherItsAdapterNorAPartialRecording) {
    const fs::path tmp = dir_ / "tmp";
    fs::create_directory(tmp);
    for (const char* target : {"", "x.gif", "x.txt"}) {
        SCOPED_TRACE(target);
        std::vector<std::string> argv = {
            "env", "TMPDIR=" + tmp.string(), bin("vga").string(), "run", "--clock", "paced"};
        if (*target) argv.insert(argv.end(), {"--record", (out_ / target).string()});
        argv.insert(argv.end(),
                    {"--", bin("getpic").string(), picture_.string(), "70", "700", "70", "0"});
        MarkedProcess run(argv);
        // The fresh adapter is made, and the recording under way.
        for (int i = 0; i < 500 && entries(tmp).empty(); ++i) std::this_thread::sleep_for(10ms);
        ASSERT_EQ(entries(tmp).size(), 1u);
        std::this_thread::sleep_for(500ms);
        run.signal(SIGKILL);
        EXPECT_EQ(run.wait(), 128 + SIGKILL);
        EXPECT_TRUE(run.none_left_within(1s));
        for (int i = 0; i < 200 && !(entries(tmp).empty() && entries(out_).empty()); ++i)
            std::this_thread::sleep_for(10ms);
        EXPECT_EQ(entries(tmp), std::vector<std::string>{}) << "the temporary adapter stayed";
        EXPECT_EQ(entries(out_), std::vector<std::string>{}) << "the partial recording stayed";
    }
}

TEST_F(RunFaultsTest, AFifoTargetWithNoReaderIsWaitedForAndASignalEndsTheWaitInOrder) {
    const fs::path tmp = dir_ / "tmp";
    fs::create_directory(tmp);
    const fs::path fifo = out_ / "f.gif";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string waiting = "vga run: waiting for a reader of " + fifo.string() + "\n";
    const std::vector<std::string> argv = {"env",
                                           "TMPDIR=" + tmp.string(),
                                           bin("vga").string(),
                                           "run",
                                           "--record",
                                           fifo.string(),
                                           "--",
                                           "true"};
    const auto said_waiting = [&](const MarkedProcess& run) {
        for (int i = 0; i < 500 && run.err().empty(); ++i) std::this_thread::sleep_for(10ms);
        return run.err() == waiting;
    };
    {
        MarkedProcess run(argv);
        ASSERT_TRUE(said_waiting(run)) << run.err();
        run.signal(SIGTERM);
        EXPECT_EQ(run.wait_for(2s), std::optional<int>(128 + SIGTERM));
        EXPECT_EQ(run.err(), waiting);
        EXPECT_TRUE(run.none_left_within(1s));
        EXPECT_EQ(entries(tmp), std::vector<std::string>{}) << "the temporary adapter stayed";
    }
    {
        // Killed outright during the wait: the watchdog removes the adapter.
        MarkedProcess run(argv);
        ASSERT_TRUE(said_waiting(run)) << run.err();
        run.signal(SIGKILL);
        EXPECT_EQ(run.wait_for(2s), std::optional<int>(128 + SIGKILL));
        for (int i = 0; i < 200 && !entries(tmp).empty(); ++i) std::this_thread::sleep_for(10ms);
        EXPECT_EQ(entries(tmp), std::vector<std::string>{}) << "the temporary adapter stayed";
    }
    // A reader that comes later gets the whole recording; the wait was said once.
    MarkedProcess run(argv);
    ASSERT_TRUE(said_waiting(run)) << run.err();
    MarkedProcess reader({"cat", fifo.string()});
    EXPECT_EQ(run.wait_for(5s), std::optional<int>(0));
    EXPECT_EQ(run.err(), waiting + "vga run: recorded to " + fifo.string() + "\n");
    EXPECT_EQ(reader.wait(), 0);
    const std::string gif = reader.out();
    EXPECT_EQ(gif.substr(0, 6), "GIF89a");
    EXPECT_EQ(gif.back(), ';');
    EXPECT_EQ(entries(tmp), std::vector<std::string>{});
}

TEST_F(RunFaultsTest, StoredClockTimesFarFromNowRestartTheClock) {
    constexpr std::int64_t kHour = 3600'000'000'000;
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    const struct {
        Clock clock;
        std::int64_t SharedState::*time;
        std::int64_t value;  // relative to now unless kMin or kMax
    } cases[] = {
        // As after a reboot: the stored time lies an hour ahead of the clock.
        {Clock::Paced, &SharedState::last_retrace_ns, kHour},
        {Clock::Live, &SharedState::live_epoch_ns, kHour},
        // Values no clock leaves, which must not overflow the arithmetic.
        {Clock::Paced, &SharedState::last_retrace_ns, kMin},
        {Clock::Paced, &SharedState::last_retrace_ns, kMax},
        {Clock::Live, &SharedState::live_epoch_ns, kMin},
        {Clock::Live, &SharedState::live_epoch_ns, kMax},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(clock_name(c.clock)) + " " + std::to_string(c.value));
        SharedState& s = adapter_.state();
        s.clock = static_cast<std::uint8_t>(c.clock);
        s.*c.time = c.value == kMin || c.value == kMax ? c.value : monotonic_ns() + c.value;
        const std::uint64_t before = frame_count(s);
        MarkedProcess run({bin("vga").string(), "run", "--adapter", adapter_.path().string(), "--",
                           bin("getpic").string(), picture_.string(), "3", "0", "0", "0"});
        // Three retraces take 43 ms; waiting for the stored time would take an hour.
        EXPECT_EQ(run.wait_for(2s), std::optional<int>(0)) << run.err();
        EXPECT_EQ(frame_count(s), before + 3);
    }
}

}  // namespace
}  // namespace vga::test
