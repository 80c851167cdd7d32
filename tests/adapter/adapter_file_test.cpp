// The state file: created at power-on, refused when foreign, one driver at a
// time, never left locked by a killed program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "adapter/bios.h"
#include "adapter/frame_stream.h"
#include "adapter/futex.h"
#include "adapter/machine.h"
#include "adapter/shared_state.h"
#include "tests/support/test_support.h"

namespace vga::test {
namespace {

// An absent path and an existing empty file must both end up as a complete power-on state, so the
// body runs once for each and repeats the same checks.
TEST(AdapterFileTest, ANewAdapterIsInThePowerOnState) {
    TempDir dir;
    for (bool empty_file_first : {false, true}) {
        const auto path = dir / (empty_file_first ? "empty" : "missing");
        if (empty_file_first) write_file(path, {});
        AdapterFile file = AdapterFile::open(path);
        const SharedState& s = file.state();
        EXPECT_EQ(s.mode, kModeText);
        EXPECT_EQ(frame_count(s), 0u);
        EXPECT_EQ(std::memcmp(s.dac, default_palette(kModeText), kDacBytes), 0);
        // The low byte is the character, 20h (a space), and the high byte the attribute, 07h
        // (light grey on black): a blank screen is not all zeros.
        EXPECT_EQ(text_cells(s)[0], 0x0720);
        EXPECT_EQ(s.memory[0], 0);
        EXPECT_EQ(static_cast<Clock>(s.clock), Clock::Paced);
    }
}

TEST(AdapterFileTest, ForeignFilesAreRefusedAndLeftAsTheyWere) {
    TempDir dir;
    // The size matches a real state file, so a check of length alone would let it through and the
    // refusal has to come from the contents.
    std::vector<std::uint8_t> right_size(sizeof(SharedState), 0x11);
    std::vector<std::uint8_t> other_version;
    {
        AdapterFile good = AdapterFile::open(dir / "good");
        // Starting from a good file and changing one field leaves the size and signature valid, so
        // the version alone can cause the refusal. The scope closes the file before its bytes are
        // read back.
        good.state().version = kAdapterVersion + 1;
    }
    const std::string bytes = read_file(dir / "good");
    other_version.assign(bytes.begin(), bytes.end());
    const struct {
        const char* name;
        std::vector<std::uint8_t> contents;
        const char* reason;
    } cases[] = {
        {"text", {'h', 'e', 'l', 'l', 'o'}, "bytes, expected"},
        {"right-size", right_size, "unknown signature"},
        {"other-version", other_version, "another version"},
    };
    for (const auto& c : cases) {
        const auto path = dir / c.name;
        write_file(path, c.contents);
        try {
            AdapterFile::open(path);
            // This failure is non-fatal and throws no AdapterError, so the remaining cases still
            // run.
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const AdapterError& e) {
            EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        // Compares lengths: the five-byte text file, for one, must not have been grown to the size
        // of a SharedState.
        EXPECT_EQ(read_file(path).size(), c.contents.size()) << c.name;
    }
    EXPECT_THROW(AdapterFile::open(dir.path()), AdapterError);  // a directory
    // A FIFO is refused without the advice to replace it with a file.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    try {
        AdapterFile::open(dir / "fifo");
        ADD_FAILURE() << "a FIFO was accepted";
    } catch (const AdapterError& e) {
        EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos);
        EXPECT_EQ(std::string(e.what()).find("vga reset"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo"));
}

TEST(AdapterFileTest, OneDriverAtATimeAndAKilledOneLeavesItFree) {
    TestAdapter adapter;
    {
        // A second opening of the same path within one process: the driver lock has to conflict
        // here too, not just between processes.
        AdapterFile other = AdapterFile::open(adapter.path());
        Machine first(other);
        try {
            Machine second(adapter.file());
            ADD_FAILURE() << "a second driver attached";
        } catch (const AdapterError& e) {
            EXPECT_NE(std::string(e.what()).find("in use"), std::string::npos);
            // The message names the holder's process id, which is this process because it owns
            // both machines.
            EXPECT_NE(std::string(e.what()).find(std::to_string(getpid())), std::string::npos);
        }
    }
    const pid_t child = fork();
    if (child == 0) {
        // The child opens the file itself instead of using the one inherited through fork, so its
        // claim is separate from the parent's.
        AdapterFile mine = AdapterFile::open(adapter.path());
        Machine driver(mine);
        // Keeps the driver attached until the signal arrives. SIGKILL cannot be caught, so no
        // destructor runs and the lock has to go with the process.
        pause();
    }
    while (!adapter.file().lock_held(Role::Driver)) usleep(1000);
    kill(child, SIGKILL);
    // kill only sends the signal. Waiting makes sure the child has ended before the lock is
    // tested, and reaps it.
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(adapter.file().lock_held(Role::Driver));
    EXPECT_NO_THROW(Machine again(adapter.file()));
}

TEST(AdapterFileTest, ResetRestoresPowerOnButRefusesWhileDriven) {
    TestAdapter adapter;
    // Mode and memory are moved off their power-on values so that the reset has something visible
    // to undo.
    adapter.state().mode = kModeGraphics;
    adapter.state().memory[10] = 5;
    {
        AdapterFile other = AdapterFile::open(adapter.path());
        Machine driver(other);
        EXPECT_THROW(AdapterFile::reset(adapter.path()), AdapterError);
    }
    AdapterFile::reset(adapter.path());
    EXPECT_EQ(adapter.state().mode, kModeText);
    EXPECT_EQ(adapter.state().memory[10], 0);
    EXPECT_EQ(static_cast<Clock>(adapter.state().clock), Clock::Virtual);  // the clock stays
}

TEST(AdapterFileTest, ARecorderTakesEveryFrameAndADeadOneReleasesTheDriver) {
    TestAdapter adapter;
    Machine machine(adapter.file());
    {
        FrameReader reader(adapter.file(), FrameReader::Mode::EveryFrame);
        EXPECT_THROW(FrameReader(adapter.file(), FrameReader::Mode::EveryFrame), AdapterError);
        // Two status reads make one frame, so this produces kRingSlots frames, as many as the ring
        // holds, with none taken yet.
        for (int i = 0; i < kRingSlots; ++i) {
            machine.in(0x3DA);
            machine.in(0x3DA);
        }
        // Frames are numbered from 1 and arrive in order without gaps. The zero timeout shows that
        // they were already waiting.
        for (int i = 1; i <= kRingSlots; ++i) {
            auto frame = reader.next(std::chrono::milliseconds(0));
            ASSERT_TRUE(frame);
            EXPECT_EQ(frame->number, static_cast<std::uint64_t>(i));
        }
        EXPECT_FALSE(reader.next(std::chrono::milliseconds(0)));
    }
    // With the recorder gone, retraces no longer wait for it.
    for (int i = 0; i < 3 * kRingSlots; ++i) machine.in(0x3DA);
    // With a ring of 4, say, the first loop makes 4 frames and the 12 single reads make 6 more, 10
    // in all.
    EXPECT_EQ(frame_count(adapter.state()),
              static_cast<std::uint64_t>(kRingSlots + 3 * kRingSlots / 2));
}

TEST(AdapterFileTest, AWaitForFramesEndsWhenToldToStopButFramesComeFirst) {
    using namespace std::chrono_literals;
    TestAdapter adapter;
    Machine machine(adapter.file());
    FrameReader reader(adapter.file(), FrameReader::Mode::EveryFrame);
    std::atomic<bool> stop{false};
    std::thread stopper([&] {
        std::this_thread::sleep_for(50ms);
        // The flag is set before the signal changes, so a reader woken by it finds the stop
        // already there. Changing the futex word also keeps a reader just about to sleep from
        // sleeping on the old value.
        stop.store(true);
        adapter.state().frame_signal.fetch_add(1);
        futex_wake_all(adapter.state().frame_signal);
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(reader.next(60s, &stop));
    stopper.join();
    // The limit is half the reader's timeout, so a wait that ended by running out cannot pass.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s) << "slept out its timeout";
    // The stop flag is still set while these two reads complete one frame.
    machine.in(0x3DA);
    machine.in(0x3DA);
    EXPECT_TRUE(reader.next(60s, &stop)) << "a frame that waits is taken even after the stop";
    // That frame has been taken, so the stop now ends the wait with nothing returned.
    EXPECT_FALSE(reader.next(60s, &stop));
}

}  // namespace
}  // namespace vga::test
