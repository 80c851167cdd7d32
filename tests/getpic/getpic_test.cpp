// getpic as a process: its streams, exit status, every frame and the
// display it leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "adapter/frame_stream.h"
#include "tests/support/test_support.h"

namespace vga::test {
namespace {

// Compared whole, newline included.
const char* const kUsage = "Usage: getpic *.img fade_in wait fade_out exit_mode_3 (in VBL)\n";

// Component bytes 0..255 appear in every position, so a frame's DAC shows
// the level of every possible byte at once.
std::vector<std::uint8_t> ramp_palette() {
    std::vector<std::uint8_t> pal(768);
    for (int i = 0; i < 256; ++i) {
        pal[3 * i] = static_cast<std::uint8_t>(i);
        pal[3 * i + 1] = static_cast<std::uint8_t>(255 - i);
        // 37 is odd, so i * 37 modulo 256 takes each byte value once, in an order unlike the other
        // two components.
        pal[3 * i + 2] = static_cast<std::uint8_t>((i * 37) & 0xFF);
    }
    return pal;
}

std::vector<std::uint8_t> pattern_pixels() {
    std::vector<std::uint8_t> px(kPixelBytes);
    // The cast keeps the low byte. Each pixel is 7 more than its left neighbour and each row
    // starts 193 on from the row above (320 * 7 + 1, modulo 256), so no two rows of the picture
    // are alike.
    for (int i = 0; i < kPixelBytes; ++i) px[i] = static_cast<std::uint8_t>(i * 7 + i / 320);
    return px;
}

// The DAC a fade step t of `time` writes for `pal`.
std::array<std::uint8_t, kDacBytes> level(const std::vector<std::uint8_t>& pal, unsigned t,
                                          unsigned time) {
    std::array<std::uint8_t, kDacBytes> dac{};
    // The shift turns a file byte into a DAC level, 255 into 63. Multiplying before dividing keeps
    // the steps between: 63 at step 1 of 2 gives 31. `time` must not be 0; full strength is asked
    // for as level(pal, 1, 1).
    for (int i = 0; i < kDacBytes; ++i)
        dac[i] = static_cast<std::uint8_t>((pal[i] >> 2) * t / time);
    return dac;
}

// Gives each test an adapter of its own and a picture file in a temporary folder. The adapter
// keeps its state from one run to the next within a test, and several tests rely on that. picture_
// is built from files_, so files_ has to stay declared before it; the constructor body runs after
// all the members are set.
class GetpicTest : public ::testing::Test {
  protected:
    GetpicTest() { write_file(picture_, picture_file(pal_, pixels_)); }
    TestAdapter adapter_;
    TempDir files_;
    std::filesystem::path picture_ = files_ / "pic.img";
    std::vector<std::uint8_t> pal_ = ramp_palette();
    std::vector<std::uint8_t> pixels_ = pattern_pixels();
};

TEST_F(GetpicTest, TooFewArgumentsPrintUsageAndLeaveTheDisplayAlone) {
    const Frame before = snapshot(adapter_.state());
    // No arguments, one, and four, which is one short of enough.
    const std::vector<std::vector<std::string>> cases = {{}, {picture_}, {picture_, "1", "1", "1"}};
    for (const auto& args : cases) {
        std::vector<std::string> argv = {bin("getpic")};
        argv.insert(argv.end(), args.begin(), args.end());
        const ProgramRun run = adapter_.run(argv);
        EXPECT_EQ(run.status, 1) << args.size();
        EXPECT_EQ(run.out, kUsage);
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(run.frames.empty());
    }
    // Compares the whole display, so a usage error may not change the palette or a pixel either.
    EXPECT_TRUE(snapshot(adapter_.state()) == before);
    EXPECT_EQ(adapter_.state().mode, kModeText);
}

TEST_F(GetpicTest, UsageNeverCreatesOrOpensTheAdapter) {
    const std::filesystem::path missing = files_ / "no-adapter";
    ProcessOptions options;
    // The variable names a path that does not exist. Had the program opened the adapter and
    // created it on the way, the path would exist afterwards.
    options.env = {"VGA_ADAPTER=" + missing.string()};
    EXPECT_EQ(run_to_end({bin("getpic").string(), "a", "b", "c"}, options).status, 1);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

// Every frame of a show: a rising steps, w held, o falling.
struct Show {
    unsigned a, w, o;
};

class GetpicShowTest : public GetpicTest, public ::testing::WithParamInterface<Show> {};

// Checks each frame as it arrives instead of keeping them all, which matters with shows of over
// 2000 frames.
TEST_P(GetpicShowTest, EveryFrameHasItsFadeLevel) {
    const Show show = GetParam();
    std::uint64_t n = 0;
    std::array<std::uint8_t, kDacBytes> last_dac{};
    const ProgramRun run = adapter_.run(
        {bin("getpic"), picture_, std::to_string(show.a), std::to_string(show.w),
         std::to_string(show.o), "0"},
        [&](const Frame& f) {
            ++n;
            std::array<std::uint8_t, kDacBytes> want;
            // For the show 2, 1, 2 the frames are at 1/2, 2/2, full, 2/2 and 1/2. The fade-out
            // starts at full strength and ends at step 1, not 0, so how dark it gets depends on
            // its length.
            if (n <= show.a)
                want = level(pal_, static_cast<unsigned>(n), show.a);
            else if (n <= show.a + show.w)
                want = level(pal_, 1, 1);
            else
                want = level(pal_, show.a + show.w + show.o + 1 - static_cast<unsigned>(n), show.o);
            // ASSERT leaves only this callback, so the frames that follow are still checked.
            ASSERT_EQ(f.dac, want) << "frame " << n;
            ASSERT_EQ(f.mode, kModeGraphics);
            ASSERT_TRUE(std::equal(f.pixels.begin(), f.pixels.end(), pixels_.begin()));
            last_dac = f.dac;
        });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(n, show.a + show.w + show.o);
    // The palette stays where the fade-out left it; with no fade-out, at full strength.
    const auto final_dac = show.o ? level(pal_, 1, show.o) : level(pal_, 1, 1);
    EXPECT_TRUE(std::equal(final_dac.begin(), final_dac.end(), adapter_.state().dac));
}

// 63 and 64 lie on either side of the point where the last fade-out step turns black: 63 * 1 / 63
// is 1, 63 * 1 / 64 is 0. 1041 is the shortest fade whose product passes 16 bits, 63 * 1041 =
// 65583. The last show has neither a hold nor a fade-out.
INSTANTIATE_TEST_SUITE_P(Counts, GetpicShowTest,
                         ::testing::Values(Show{1, 0, 1}, Show{2, 1, 2}, Show{63, 0, 63},
                                           Show{64, 0, 64}, Show{70, 140, 70}, Show{1041, 0, 1041},
                                           Show{2000, 0, 0}),
                         [](const auto& info) {
                             const Show& s = info.param;
                             return "in" + std::to_string(s.a) + "_hold" + std::to_string(s.w) +
                                    "_out" + std::to_string(s.o);
                         });

TEST_F(GetpicTest, LongFadesDoNotWrapBackToBlack) {
    // Step 1041 of 2000 would be 0 for a byte 255 if the product kept 16 bits.
    std::uint64_t n = 0;
    adapter_.run({bin("getpic"), picture_, "2000", "0", "0", "0"}, [&](const Frame& f) {
        ++n;
        const int entry = 255;  // red byte 255
        // 63 * 1040 = 65520 still fits in 16 bits and 63 * 1041 = 65583 does not; cut to 16 bits
        // it would be 47, and 47 / 2000 is 0. Both steps must give 32.
        if (n == 1040 || n == 1041) {
            EXPECT_EQ(f.dac[3 * entry], 32);
        } else if (n == 2000) {
            EXPECT_EQ(f.dac[3 * entry], 63);
        }
    });
    EXPECT_EQ(n, 2000u);
}

TEST_F(GetpicTest, ShortFadeOutsLeaveThePaletteLit) {
    // The last step of a fade-out leaves 63 / fade_out, rounded down: 31 for 2, 1 for 63 and 0
    // from 64 on. A count of 0 runs no fade, so the full level stays.
    const struct {
        const char* fade_out;
        std::uint8_t level_of_63;
    } cases[] = {{"0", 63}, {"1", 63}, {"2", 31}, {"63", 1}, {"64", 0}, {"300", 0}};
    for (const auto& c : cases) {
        adapter_.run({bin("getpic"), picture_, "0", "0", c.fade_out, "0"});
        EXPECT_EQ(adapter_.state().dac[3 * 255], c.level_of_63) << c.fade_out;
    }
}

TEST_F(GetpicTest, PlainAndBlankingBuildsLeaveTheirDisplays) {
    const ProgramRun plain = adapter_.run({bin("getpic"), picture_, "70", "140", "70", "0"});
    EXPECT_EQ(plain.frames.size(), 280u);
    EXPECT_EQ(adapter_.state().mode, kModeGraphics);
    EXPECT_TRUE(std::equal(pixels_.begin(), pixels_.end(), adapter_.state().memory));

    const ProgramRun blank = adapter_.run({bin("getpic-blank"), picture_, "70", "140", "70", "0"});
    // One frame for each of the 70 + 140 + 70 retraces, and one more that shows the cleared
    // screen.
    ASSERT_EQ(blank.frames.size(), 281u);
    const Frame& last = blank.frames.back();
    EXPECT_TRUE(std::all_of(last.pixels.begin(), last.pixels.end(), [](auto p) { return p == 0; }));
    EXPECT_EQ(adapter_.state().mode, kModeGraphics);
    EXPECT_TRUE(std::all_of(adapter_.state().memory, adapter_.state().memory + kPixelBytes,
                            [](auto p) { return p == 0; }));
    // Both leave the last fade-out level: black after 70 steps.
    EXPECT_TRUE(std::all_of(adapter_.state().dac, adapter_.state().dac + kDacBytes,
                            [](auto c) { return c == 0; }));
}

TEST_F(GetpicTest, ZeroCountsShowThePictureAtOnce) {
    // No retrace passes; the one frame is the display as the program left it.
    // Counts without digits read as 0.
    for (const char* zero : {"0", "abc", ""}) {
        // A new adapter for each spelling, so the frame counted comes from this run and not from a
        // display left by the one before.
        TestAdapter fresh;
        const ProgramRun run = fresh.run({bin("getpic-blank"), picture_, zero, zero, zero, "0"});
        ASSERT_EQ(run.frames.size(), 1u) << '"' << zero << '"';
        EXPECT_EQ(run.frames[0].dac, level(pal_, 1, 1));
        EXPECT_EQ(run.frames[0].pixels[0], 0);
    }
    adapter_.run({bin("getpic"), picture_, "0", "0", "0", "0"});
    EXPECT_TRUE(std::equal(pixels_.begin(), pixels_.end(), adapter_.state().memory));
}

TEST_F(GetpicTest, FifthArgumentSelectsTextMode) {
    // The value must come out as exactly 1 in 16 bits: 65537 is 65536 + 1 and counts as 1. Leading
    // blanks, a plus sign and leading zeros are accepted. Reading stops at the first character
    // that is no digit, so "12abc" is 12 and selects nothing.
    const struct {
        const char* arg;
        std::uint8_t mode;
    } cases[] = {{"1", kModeText},         {"01", kModeText},     {"+1", kModeText},
                 {"65537", kModeText},     {"  1", kModeText},    {"0", kModeGraphics},
                 {"2", kModeGraphics},     {"-1", kModeGraphics}, {"abc", kModeGraphics},
                 {"12abc", kModeGraphics}, {"", kModeGraphics}};
    for (const auto& c : cases) {
        const ProgramRun run = adapter_.run({bin("getpic"), picture_, "1", "1", "1", c.arg});
        EXPECT_EQ(run.status, 0) << c.arg;
        EXPECT_EQ(adapter_.state().mode, c.mode) << '"' << c.arg << '"';
        if (c.mode == kModeText) {
            // A text-mode frame ends the recording: a blank text screen.
            ASSERT_EQ(run.frames.size(), 4u);
            EXPECT_EQ(run.frames.back().mode, kModeText);
            // A text cell holds the character in its low byte and the attribute in its high byte:
            // 0x20 is a space, 0x07 light grey on black.
            EXPECT_EQ(run.frames.back().text[0], 0x0720);
        }
    }
}

TEST_F(GetpicTest, CountsReadLikeTheCLibrary) {
    // With wait and fade_out at 0 the number of frames is the fade-in count as the program read
    // it. Only the low 16 bits count: 70000 - 65536 = 4464.
    const struct {
        const char* text;
        std::size_t frames;
    } cases[] = {{"12abc", 12}, {"+7", 7}, {" 3", 3}, {"65537", 1}, {"70000", 4464}};
    for (const auto& c : cases) {
        const ProgramRun run = adapter_.run({bin("getpic"), picture_, c.text, "0", "0", "0"});
        EXPECT_EQ(run.status, 0) << c.text;
        EXPECT_EQ(run.frames.size(), c.frames) << '"' << c.text << '"';
    }
}

TEST_F(GetpicTest, CountsThatWouldNeverEndAreRefusedBeforeTheDisplayIsTouched) {
    const Frame before = snapshot(adapter_.state());
    // Each of these has low 16 bits above 32767, where a signed 16-bit count is negative: 99999
    // leaves 34463 and -70000 leaves 61072. 70000 in the test above leaves 4464 and is accepted,
    // so it is the cut-down value that decides, not the size of the number typed.
    const struct {
        int position;
        const char* text;
        const char* name;
    } cases[] = {{2, "-1", "fade_in"},     {3, "32768", "wait"},      {4, "65535", "fade_out"},
                 {2, "-70000", "fade_in"}, {3, "4294967295", "wait"}, {4, "99999", "fade_out"}};
    for (const auto& c : cases) {
        std::vector<std::string> argv = {bin("getpic"), picture_, "1", "1", "1", "0"};
        // Position 0 is the program and 1 the picture, so 2 to 4 are the three counts.
        argv[c.position] = c.text;
        const ProgramRun run = adapter_.run(argv);
        EXPECT_EQ(run.status, 1) << c.text;
        EXPECT_NE(run.err.find(c.name), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("0 to 32767"), std::string::npos) << run.err;
        EXPECT_TRUE(run.frames.empty());
    }
    // One comparison after all the cases is enough, since a change made by an earlier run would
    // still be there.
    EXPECT_TRUE(snapshot(adapter_.state()) == before);
}

TEST_F(GetpicTest, ExtraArgumentsAreIgnored) {
    const ProgramRun run =
        adapter_.run({bin("getpic"), picture_, "2", "0", "0", "1", "junk", "-5"});
    EXPECT_EQ(run.status, 0);
    // Two fade-in frames and the text screen. The fifth argument still takes effect with others
    // behind it.
    EXPECT_EQ(run.frames.size(), 3u);
    EXPECT_EQ(adapter_.state().mode, kModeText);
}

// What a file of each size leaves in the palette and on the screen.
TEST_F(GetpicTest, ShortAndLongFilesReadAsFarAsTheyGo) {
    // The pixels start at byte 896, so 64000 bytes leave 63104 of them and 900 bytes leave 4.
    // Bytes past 64896 are not used.
    const struct {
        std::size_t size;
        std::size_t pixels_read;
    } cases[] = {{70000, 64000}, {64896, 64000}, {64000, 63104}, {900, 4}, {100, 0}, {0, 0}};
    for (const auto& c : cases) {
        const auto bytes = picture_file(pal_, pixels_, c.size);
        write_file(picture_, bytes);
        const ProgramRun run = adapter_.run({bin("getpic"), picture_, "0", "0", "0", "0"});
        EXPECT_EQ(run.status, 0) << c.size;
        const std::uint8_t* screen = adapter_.state().memory;
        EXPECT_TRUE(std::equal(pixels_.begin(), pixels_.begin() + c.pixels_read, screen)) << c.size;
        // The same adapter serves all the cases, and the first fills the whole screen. The zeros
        // here therefore also show that a run clears the pixels of the one before.
        EXPECT_TRUE(std::all_of(screen + c.pixels_read, screen + kPixelBytes, [](auto p) {
            return p == 0;
        })) << c.size;
        // The palette: the file's from 896 bytes on; a shorter file leaves the
        // header bytes it had (in the first 128) and zeros.
        std::vector<std::uint8_t> pal(768, 0);
        if (c.size >= 896)
            pal = pal_;
        else
            std::copy(bytes.begin(), bytes.begin() + std::min<std::size_t>(c.size, 128),
                      pal.begin());
        for (int i = 0; i < kDacBytes; ++i)
            ASSERT_EQ(adapter_.state().dac[i], pal[i] >> 2) << c.size << " at " << i;
    }
}

TEST_F(GetpicTest, MissingFileIsReportedAndTheConsoleGivenBack) {
    adapter_.run({bin("getpic"), picture_, "0", "0", "0", "0"});  // leave graphics mode up
    // The run above left graphics mode on, so the text mode checked at the end must have been set
    // by this failing run.
    const ProgramRun run = adapter_.run(
        {bin("getpic"), (files_ / "no such picture.img").string(), "1", "1", "1", "0"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("no such picture.img"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("No such file"), std::string::npos) << run.err;
    EXPECT_EQ(adapter_.state().mode, kModeText);
}

// vga run hands every argument over as written: dashes, brackets, commas,
// spaces, empty strings and non-ASCII bytes included.
TEST_F(GetpicTest, OddArgumentsReachItAsWritten) {
    // The names are passed bare, because a folder in front would hide a leading dash or make the
    // lone blank an ordinary path. The working directory therefore has to be the temporary folder.
    const InFolder here(files_.path());
    for (const char* name : {"-x", "--", "--record", "[a,b]", "[]", "a b", " ", "grüße ✓.img"}) {
        SCOPED_TRACE(name);
        write_file(name, picture_file(pal_, pixels_));
        const ProgramRun run = adapter_.run({bin("getpic"), name, "2", "", "[1]", "0"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.frames.size(), 2u);  // "" and "[1]" read as 0
        EXPECT_TRUE(std::equal(pixels_.begin(), pixels_.end(), adapter_.state().memory));
        std::filesystem::remove(name);
        // The same name again, now with its file gone: the error text has to repeat it byte for
        // byte, which shows what the program was given.
        const ProgramRun missing = adapter_.run({bin("getpic"), name, "1", "1", "1", "0"});
        EXPECT_EQ(missing.status, 1);
        EXPECT_NE(missing.err.find(std::string("can't open ") + name + ":"), std::string::npos)
            << missing.err;
    }
    // An empty name is a file that cannot be opened, not a missing argument.
    const ProgramRun empty = adapter_.run({bin("getpic"), "", "1", "1", "1", "0"});
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.out, "");
}

TEST_F(GetpicTest, OddNamesShowAndADirectoryIsRefused) {
    const std::filesystem::path odd = files_ / "bild mit lücke.img";
    write_file(odd, picture_file(pal_, pixels_));
    EXPECT_EQ(adapter_.run({bin("getpic"), odd, "0", "0", "0", "0"}).status, 0);
    EXPECT_TRUE(std::equal(pixels_.begin(), pixels_.end(), adapter_.state().memory));

    // As DOS refuses to open a directory, started alone as under vga run.
    const std::string folder = files_.path().string();
    const std::vector<std::string> getpic = {bin("getpic"), folder, "1", "0", "1", "0"};
    // env starts the program with the adapter named in its environment, without the run command in
    // between.
    std::vector<std::string> alone = {"env", "VGA_ADAPTER=" + adapter_.path().string(),
                                      "VGA_NO_MONITOR=1"};
    alone.insert(alone.end(), getpic.begin(), getpic.end());
    const Finished by_itself = run_to_end(alone);
    const ProgramRun under_run = adapter_.run(getpic);
    // Both ways of starting must end with the same status and exactly the same text, so nothing
    // may be added around the program's own message.
    for (const auto& [status, err] :
         {std::pair(by_itself.status, by_itself.err), std::pair(under_run.status, under_run.err)}) {
        EXPECT_EQ(status, 1);
        EXPECT_EQ(err, "getpic: can't open " + folder + ": Is a directory\n");
    }
    EXPECT_TRUE(under_run.frames.empty());
}

TEST_F(GetpicTest, RealTimeClocksShowTheSameFrames) {
    // Wall-clock pacing changes when frames come, not which: one a retrace.
    for (Clock clock : {Clock::Paced, Clock::Live}) {
        TestAdapter adapter;
        // The clock is part of the adapter's state and is set before the program starts.
        adapter.state().clock = static_cast<std::uint8_t>(clock);
        std::uint64_t n = 0;
        const ProgramRun run =
            adapter.run({bin("getpic"), picture_, "3", "2", "3", "0"}, [&](const Frame& f) {
                ++n;
                // Frames 1 to 3 rise, 4 and 5 hold at 3, and 6 to 8 fall as 9 - n: 3, 2, 1.
                const unsigned t = n <= 3   ? static_cast<unsigned>(n)
                                   : n <= 5 ? 3
                                            : 9 - static_cast<unsigned>(n);
                EXPECT_EQ(f.dac, level(pal_, t, 3)) << clock_name(clock) << " frame " << n;
            });
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(n, 8u) << clock_name(clock);
    }
}

TEST_F(GetpicTest, TwoProgramsOneAfterAnotherAreOneStreamOfFrames) {
    const ProgramRun first = adapter_.run({bin("getpic"), picture_, "5", "5", "0", "0"});
    const ProgramRun second = adapter_.run({bin("getpic-blank"), picture_, "3", "0", "3", "1"});
    ASSERT_EQ(first.frames.size(), 10u);
    ASSERT_EQ(second.frames.size(), 7u);  // 6 retraces and the text screen
    EXPECT_EQ(first.frames.back().number, 10u);
    // Frame numbers belong to the adapter, not to the program, so the second run goes on after the
    // 10 frames of the first.
    EXPECT_EQ(second.frames.front().number, 11u);
    // The count is 10 + 6 retraces. The text screen that closes the second recording is a frame in
    // its list but adds nothing here.
    EXPECT_EQ(frame_count(adapter_.state()), 16u);
    EXPECT_EQ(adapter_.state().mode, kModeText);
}

}  // namespace
}  // namespace vga::test
