// vga record: what an adapter shows, whoever drives it, from the moment it
// starts until --frames N or a signal, into any recording target.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frontends/monitor/monitor_recording.h"
#include "tests/support/process_output.h"
#include "tests/support/test_support.h"

namespace vga::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The digest lines without their frame numbers, which count from the
// adapter's first retrace rather than the recording's.
std::vector<std::string> digests(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find(' ')));
    return lines;
}

class RecordTest : public ::testing::Test {
  protected:
    RecordTest() {
        std::vector<std::uint8_t> palette(768), pixels(kPixelBytes);
        for (int i = 0; i < 768; ++i) palette[i] = static_cast<std::uint8_t>(i * 7);
        for (int i = 0; i < kPixelBytes; ++i) pixels[i] = static_cast<std::uint8_t>(i / 320);
        write_file(picture_, picture_file(palette, pixels));
    }
    // Waits until the recorder holds the adapter, so that no frame is missed.
    void wait_for_recorder() {
        for (int i = 0; i < 500 && !adapter_.file().lock_held(Role::Recorder); ++i)
            std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(adapter_.file().lock_held(Role::Recorder));
    }
    // getpic started on its own on the adapter, as a user starts it.
    int show(int fade) {
        const std::string n = std::to_string(fade);
        int status = 0;
        testing::run_output("VGA_ADAPTER='" + adapter_.path().string() + "' VGA_NO_MONITOR=1 '" +
                                bin("getpic").string() + "' '" + picture_.string() + "' " + n +
                                " " + n + " " + n + " 0",
                            &status);
        return status;
    }
    MarkedProcess record(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {bin("vga").string(), "record", "--adapter",
                                         adapter_.path().string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return MarkedProcess(argv);
    }
    TestAdapter adapter_;
    TempDir dir_;
    fs::path picture_ = dir_ / "p.img";
};

TEST_F(RecordTest, RecordsTheNextFramesOfAProgramItDidNotStart) {
    MarkedProcess recorder = record({"--frames", "25", (dir_ / "rec.txt").string()});
    wait_for_recorder();
    ASSERT_EQ(show(10), 0);  // more than 25 frames
    ASSERT_EQ(recorder.wait(), 0) << recorder.err();
    EXPECT_NE(recorder.err().find("vga record: 25 frames recorded to "), std::string::npos);

    // The same frames as a recording of the whole run, from its first.
    const fs::path whole = dir_ / "whole.txt";
    int status = 0;
    testing::run_output(bin("vga").string() + " run --record '" + whole.string() + "' -- '" +
                            bin("getpic").string() + "' '" + picture_.string() +
                            "' 10 10 10 0 2>/dev/null",
                        &status);
    ASSERT_EQ(status, 0);
    std::vector<std::string> expected = digests(read_file(whole));
    ASSERT_GE(expected.size(), 25u);
    expected.resize(25);
    EXPECT_EQ(digests(read_file(dir_ / "rec.txt")), expected);
}

TEST_F(RecordTest, AnInterruptFinishesTheRecording) {
    for (const int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        const fs::path gif = dir_ / ("until-stopped-" + std::to_string(sig) + ".gif");
        MarkedProcess recorder = record({"--scale", "2", gif.string()});
        wait_for_recorder();
        ASSERT_EQ(show(5), 0);
        recorder.signal(sig);
        ASSERT_EQ(recorder.wait(), 0) << recorder.err();
        const std::string bytes = read_file(gif);
        ASSERT_GT(bytes.size(), 13u);
        EXPECT_EQ(bytes.substr(0, 6), "GIF89a");
        // 640x480, little-endian, in the logical screen descriptor.
        EXPECT_EQ(static_cast<unsigned char>(bytes[6]) | static_cast<unsigned char>(bytes[7]) << 8,
                  640);
        EXPECT_EQ(static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8,
                  480);
        EXPECT_EQ(bytes.back(), ';');  // the trailer: a finished file
    }
}

// A GIF merges frames (GIF's 2 cs grid, a picture that stays), so the
// count of frames taken is not the file's: both are said, the images as
// the file holds them.  Standard output takes a recording as a file does.
TEST_F(RecordTest, SaysTheFramesTakenAndTheImagesWritten) {
    const fs::path gif = dir_ / "x.gif";
    std::string err;
    {
        MarkedProcess recorder = record({"--frames", "140", gif.string()});
        wait_for_recorder();
        ASSERT_EQ(show(60), 0);  // more than 140 frames, the picture still for many
        ASSERT_EQ(recorder.wait(), 0) << recorder.err();
        err = recorder.err();
    }
    int error = 0;
    GifFileType* file = DGifOpenFileName(gif.c_str(), &error);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(DGifSlurp(file), GIF_OK);
    const int images = file->ImageCount;
    DGifCloseFile(file, &error);
    EXPECT_LT(images, 140);
    EXPECT_NE(err.find("vga record: 140 frames recorded to " + gif.string() + " as " +
                       std::to_string(images) + " images\n"),
              std::string::npos)
        << err;

    const fs::path streamed = dir_ / "streamed.txt";
    {
        MarkedProcess recorder({"/bin/sh", "-c", "exec \"$@\" > '" + streamed.string() + "'", "sh",
                                bin("vga").string(), "record", "--adapter",
                                adapter_.path().string(), "--frames", "25", "--format", "txt",
                                "-"});
        wait_for_recorder();
        ASSERT_EQ(show(10), 0);
        ASSERT_EQ(recorder.wait(), 0) << recorder.err();
        err = recorder.err();
    }
    EXPECT_EQ(digests(read_file(streamed)).size(), 25u);
    EXPECT_NE(err.find("vga record: 25 frames recorded to standard output\n"), std::string::npos)
        << err;
}

// A target that takes no more bytes is a failed recording reported as such,
// not vga record killed by a signal: past the file size limit (SIGXFSZ),
// and a FIFO whose reader left (SIGPIPE).
TEST_F(RecordTest, ATargetThatTakesNoMoreIsAFailureNotADeath) {
    const auto expect_failure = [this](MarkedProcess& recorder, const fs::path& target,
                                       const std::string& reason) {
        wait_for_recorder();
        ASSERT_EQ(show(10), 0);
        const int status = recorder.wait();
        const std::string err = recorder.err();
        EXPECT_EQ(status, 1) << err;
        EXPECT_NE(err.find(target.string() + ": cannot write: " + reason), std::string::npos)
            << err;
    };
    const fs::path gif = dir_ / "limited.gif";
    {
        // As `ulimit -f 8` in the user's shell: files stop at 8 KiB.
        MarkedProcess recorder({"/bin/sh", "-c", "ulimit -f 8; exec \"$@\"", "sh",
                                bin("vga").string(), "record", "--adapter",
                                adapter_.path().string(), "--frames", "25", gif.string()});
        expect_failure(recorder, gif, "File too large");
    }
    const fs::path fifo = dir_ / "fifo.gif";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    MarkedProcess reader({"head", "-c", "100", fifo.string()});
    {
        // Scaled, so that the file is far more than a pipe holds.
        MarkedProcess recorder = record({"--frames", "25", "--scale", "4", fifo.string()});
        expect_failure(recorder, fifo, "Broken pipe");
    }
    EXPECT_EQ(reader.wait(), 0);
    // No recording and no temporary file of one is left.
    EXPECT_EQ(entries(dir_.path()), (std::vector<std::string>{"fifo.gif", "p.img"}));
}

// A recorder that stops taking frames (Ctrl-Z, SIGSTOP) holds the show
// back for a bounded while only.  Run again, it finishes its file with the
// frames it took, says from which frame the show went on without it, and
// fails.  A second recorder meanwhile is refused.
TEST_F(RecordTest, AStoppedRecorderHoldsTheShowBackOnlyForAWhile) {
    const fs::path txt = dir_ / "held.txt";
    MarkedProcess recorder = record({txt.string()});
    wait_for_recorder();
    ASSERT_EQ(show(2), 0);
    const SharedState& state = adapter_.state();
    for (int i = 0; i < 500 && state.consumed.load() != state.retraces.load(); ++i)
        std::this_thread::sleep_for(10ms);
    const std::uint64_t taken = state.retraces.load();
    ASSERT_EQ(state.consumed.load(), taken) << "the first show was not all taken";
    recorder.signal(SIGSTOP);

    MarkedProcess second = record({(dir_ / "second.txt").string()});
    EXPECT_EQ(second.wait_for(5s), std::optional<int>(1));
    EXPECT_NE(second.err().find("another recorder is attached"), std::string::npos) << second.err();

    // Far more frames than the ring holds: held back, then let go.
    int status = 0;
    testing::run_output("VGA_ADAPTER='" + adapter_.path().string() +
                            "' VGA_NO_MONITOR=1 timeout 30 '" + bin("getpic").string() + "' '" +
                            picture_.string() + "' 40 40 40 0",
                        &status);
    EXPECT_EQ(status, 0) << "the show did not go on without the recorder";
    EXPECT_GT(state.retraces.load(), taken + 64);

    recorder.signal(SIGCONT);
    EXPECT_EQ(recorder.wait_for(5s), std::optional<int>(1));
    const std::string err = recorder.err();
    EXPECT_NE(err.find("vga record: " + std::to_string(taken) + " frames recorded to " +
                       txt.string() + "\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("vga record: the show went on without the recording from frame " +
                       std::to_string(taken + 1) + ":"),
              std::string::npos)
        << err;
    const std::string text = read_file(txt);
    EXPECT_EQ(digests(text).size(), taken);
    EXPECT_EQ(text.back(), '\n');
}

// Killed outright mid-recording, vga record leaves nothing of it, for
// every ending: no handler runs, so the file being written must be one
// that vanishes with it.  An old file of the name stays as it was.
TEST_F(RecordTest, KilledOutrightItLeavesNoPartialFile) {
    write_file(dir_ / "old.gif", {'o', 'l', 'd'});
    for (const char* name : {"x.txt", "x.gif", "x.html", "x.mkv", "x.mp4", "old.gif"}) {
        SCOPED_TRACE(name);
        MarkedProcess recorder = record({(dir_ / name).string()});
        wait_for_recorder();
        ASSERT_EQ(show(2), 0);
        recorder.signal(SIGKILL);
        EXPECT_EQ(recorder.wait(), 128 + SIGKILL) << recorder.err();
        EXPECT_EQ(entries(dir_.path()), (std::vector<std::string>{"old.gif", "p.img"}));
        // The kernel lets go of a killed process's lock as it tears it down,
        // which may end a moment after the process is reaped.
        for (int i = 0; i < 200 && adapter_.file().lock_held(Role::Recorder); ++i)
            std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(read_file(dir_ / "old.gif"), "old");
}

TEST_F(RecordTest, AFifoWithNoReaderIsWaitedForSayingSoUntilASignalStopsIt) {
    const fs::path fifo = dir_ / "fifo.gif";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    MarkedProcess recorder = record({fifo.string()});
    for (int i = 0; i < 500 && recorder.err().empty(); ++i) std::this_thread::sleep_for(10ms);
    const std::string waiting = "vga record: waiting for a reader of " + fifo.string() + "\n";
    EXPECT_EQ(recorder.err(), waiting);
    recorder.signal(SIGINT);
    EXPECT_EQ(recorder.wait_for(2s), std::optional<int>(128 + SIGINT));
    EXPECT_EQ(recorder.err(), waiting);
}

// The monitor's record key: numbered GIFs in $XDG_VIDEOS_DIR/vga, each
// started and finished by a toggle.
TEST_F(RecordTest, TheMonitorsRecordKeyWritesNumberedRecordings) {
    const fs::path videos = dir_ / "videos";
    setenv("XDG_VIDEOS_DIR", videos.c_str(), 1);
    {
        MonitorRecording recording;
        for (int n = 1; n <= 2; ++n) {
            recording.toggle(adapter_.path(), 0);  // starts
            wait_for_recorder();
            ASSERT_EQ(show(3), 0);
            recording.toggle(adapter_.path(), 0);  // stops, the file finished
            const std::string gif =
                read_file(videos / "vga" / ("vga-recording-" + std::to_string(n) + ".gif"));
            ASSERT_GT(gif.size(), 6u) << n;
            EXPECT_EQ(gif.substr(0, 6), "GIF89a");
            EXPECT_EQ(gif.back(), ';');
        }
        recording.toggle(adapter_.path(), 0);  // left running: the monitor's end stops it
        wait_for_recorder();
    }
    EXPECT_FALSE(adapter_.file().lock_held(Role::Recorder));
    EXPECT_TRUE(fs::exists(videos / "vga" / "vga-recording-3.gif"));
    unsetenv("XDG_VIDEOS_DIR");
}

}  // namespace
}  // namespace vga::test
