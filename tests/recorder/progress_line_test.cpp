/*
 * Checks when a progress line writes and exactly what, using a clock moved by hand and a temporary
 * file in place of the terminal, so no test sleeps. Each line lives in an inner scope, so what its
 * destructor writes is counted before the file is read.
 */
#include "frontends/recorder/progress_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace vga {
namespace {

using namespace std::chrono_literals;

class ProgressLineTest : public ::testing::Test {
  protected:
    void TearDown() override { std::fclose(out_); }
    std::string written() {
        // Reading on to end of file leaves the position there, so later output is appended and a
        // test can look more than once.
        std::fflush(out_);
        std::rewind(out_);
        std::string text;
        char buffer[512];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, out_)) > 0) text.append(buffer, n);
        return text;
    }
    ProgressLine line(bool enabled) {
        // The clock reads now_ through the fixture, so moving it also affects lines already made.
        return ProgressLine("x.gif", out_, enabled, [this] { return now_; });
    }
    std::FILE* out_ = std::tmpfile();
    ProgressLine::Clock::time_point now_{};
};

TEST_F(ProgressLineTest, QuietForTheFirstSecondThenOneRewrittenLineEndedOnce) {
    {
        ProgressLine progress = line(true);
        now_ += 500ms;
        progress.update(35);
        EXPECT_EQ(written(), "");
        now_ += 600ms;
        progress.update(77);
        now_ += 10ms;
        progress.update(78);  // too soon to rewrite
        now_ += 200ms;
        progress.update(701);
        progress.finish();
    }
    // The seconds come from the frame count, not the clock: 701 frames at about 70.086 a second
    // are 10.0 s, though only 1.31 s have passed.
    EXPECT_EQ(written(),
              "\rrecording x.gif: 77 frames (1.1 s of display)\033[K"
              "\rrecording x.gif: 701 frames (10.0 s of display)\033[K"
              "\rrecording x.gif: 701 frames (10.0 s of display)\033[K\n");
}

TEST_F(ProgressLineTest, ShortRecordingsAndNonTerminalsPrintNothing) {
    {
        ProgressLine quick = line(true);
        quick.update(10);
    }
    {
        ProgressLine off = line(false);
        // Well past the quiet second, so only the disabled flag keeps this one silent.
        now_ += 5s;
        off.update(350);
    }
    EXPECT_EQ(written(), "");
}

}  // namespace
}  // namespace vga
