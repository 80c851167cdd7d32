#include "frontends/recorder/recording.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/recorder/stream_recording.h"
#include "tests/support/test_frames.h"

namespace vga {
namespace {

// What a sink was given: "add N", "repeat N" (frame numbers), "finish".
class Log : public FrameSink {
  public:
    void add(const Frame& frame) override {
        calls.push_back("add " + std::to_string(frame.number));
    }
    void repeat(const Frame& frame) override {
        calls.push_back("repeat " + std::to_string(frame.number));
    }
    void finish() override { calls.push_back("finish"); }
    std::vector<std::string> calls;
};

Frame numbered(Frame frame, std::uint64_t number) {
    frame.number = number;
    return frame;
}

TEST(Recording, EqualFramesAreRepeatsAndTheDisplayEndsItWhenItDiffers) {
    const Frame a = testing::pattern_frame(1), b = testing::pattern_frame(2);
    Frame text = testing::text_frame();
    Frame hidden = text;  // graphics memory behind a text screen is not shown
    hidden.pixels[7] ^= 1;
    Frame masked = text;  // the pel mask is: text colours go through it
    masked.pel_mask = 0x0F;
    struct Case {
        const char* what;
        Frame before;
        std::vector<Frame> frames;
        Frame display;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {"the first frame is added even when the display showed it",
         a,
         {a, a, b},
         b,
         {"add 1", "repeat 2", "add 3", "finish"}},
        {"a display other than the last frame ends the recording",
         a,
         {a, b},
         numbered(a, 9),
         {"add 1", "add 2", "add 9", "finish"}},
        {"no frame: the display alone", a, {}, numbered(b, 5), {"add 5", "finish"}},
        {"no frame and the display as before: nothing", a, {}, a, {"finish"}},
        {"what a text screen does not show",
         text,
         {text, hidden, masked},
         masked,
         {"add 1", "repeat 2", "add 3", "finish"}},
    };
    for (const Case& c : cases) {
        Log log;
        Recording recording({&log}, c.before);
        std::uint64_t number = 0;
        for (const Frame& frame : c.frames) recording.add(numbered(frame, ++number));
        if (const auto last = recording.ending(c.display)) recording.add(*last);
        recording.finish();
        EXPECT_EQ(log.calls, c.calls) << c.what;
        EXPECT_TRUE(recording.shown() == c.display) << c.what;
    }
}

TEST(StreamSink, AnEndingIsTakenBackAndTheRecordingGoesOn) {
    const Frame a = testing::pattern_frame(1), b = testing::pattern_frame(2);
    StreamSink plain, saved;
    for (StreamSink* sink : {&plain, &saved}) sink->add(a);
    saved.with_ending(b);  // as a save between two frames does
    for (StreamSink* sink : {&plain, &saved}) {
        sink->repeat(a);
        sink->add(testing::pattern_frame(3));
    }
    const auto bytes = [](StreamSink& sink) {
        const auto span = sink.with_ending(std::nullopt);
        return std::vector<std::uint8_t>(span.begin(), span.end());
    };
    EXPECT_EQ(bytes(saved), bytes(plain));
    EXPECT_EQ(saved.frames(), 3u);
    EXPECT_GT(saved.with_ending(b).size(), bytes(plain).size());
}

TEST(StreamSink, AStreamPastWhatAPageHoldsStopsWithTheReason) {
    StreamSink sink(HtmlLimits{100'000'000, 200'000});
    for (int i = 0; i < 30; ++i) sink.add(testing::pattern_frame(i * 37));
    EXPECT_NE(sink.problem().find("more than one page holds"), std::string::npos) << sink.problem();
    EXPECT_LT(sink.frames(), 30u) << "frames were kept past the limit";
    EXPECT_LE(sink.with_ending(std::nullopt).size(), 200'000u + kPixelBytes + 100);
}

}  // namespace
}  // namespace vga
