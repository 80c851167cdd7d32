// A viewer run recorded through the sinks as `vga run --record` does it, and
// the files read back by decoders that are not ours.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "adapter/adapter_file.h"
#include "adapter/shared_state.h"
#include "frontends/recorder/gif_sink.h"
#include "frontends/recorder/record_run.h"
#include "lib/render/indexed_screen.h"
#include "tests/support/process_output.h"
#include "tests/support/test_frames.h"
#include "tests/support/test_support.h"

namespace vga {
namespace {

namespace fs = std::filesystem;

// Hands every frame to several sinks and keeps a copy.
class TeeSink : public FrameSink {
  public:
    explicit TeeSink(std::vector<FrameSink*> sinks) : sinks_(std::move(sinks)) {}
    void add(const Frame& frame) override {
        frames.push_back(frame);
        for (FrameSink* sink : sinks_) sink->add(frame);
    }
    void finish() override {
        for (FrameSink* sink : sinks_) sink->finish();
    }
    std::vector<Frame> frames;

  private:
    std::vector<FrameSink*> sinks_;
};

TEST(RecordDemo, GifGivesBackTheShownColoursAndMp4HasEveryFrameAt70086Fps) {
    if (!testing::have_program("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
    const test::TempDir temp;
    const fs::path& dir = temp.path();
    testing::write_picture(dir / "pic.img");
    AdapterFile adapter = AdapterFile::open(dir / "adapter");
    adapter.state().clock = static_cast<std::uint8_t>(Clock::Virtual);

    GifSink gif(dir / "demo.gif");
    const std::unique_ptr<FrameSink> mp4 = make_sink(dir / "demo.mp4");
    TeeSink tee({&gif, mp4.get()});
    RunOptions options;
    options.argv = {GETPIC, (dir / "pic.img").string(), "12", "5", "12", "0"};
    ASSERT_EQ(record_run(adapter, options, &tee), 0);
    const std::vector<Frame>& frames = tee.frames;
    ASSERT_GT(frames.size(), 25u);

    // Which frames the GIF keeps: first in each 2 cs slot, the last always,
    // and a kept frame that looks like the kept one before merges into it.
    std::vector<std::size_t> images;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const bool first_in_slot = i == 0 || gif_slot(i) != gif_slot(i - 1);
        if (!first_in_slot && i + 1 != frames.size()) continue;
        if (!images.empty() && frames[images.back()] == frames[i]) continue;
        images.push_back(i);
    }
    int error = 0;
    GifFileType* decoded = DGifOpenFileName((dir / "demo.gif").c_str(), &error);
    ASSERT_NE(decoded, nullptr);
    ASSERT_EQ(DGifSlurp(decoded), GIF_OK);
    ASSERT_EQ(static_cast<std::size_t>(decoded->ImageCount), images.size());
    for (std::size_t k = 0; k < images.size(); ++k) {
        const IndexedImage shown = render(frames[images[k]]);
        const SavedImage& image = decoded->SavedImages[k];
        const GifColorType* colours = image.ImageDesc.ColorMap->Colors;
        int wrong = 0;
        for (int p = 0; p < kPixelBytes; ++p) {
            const GifColorType c = colours[image.RasterBits[p]];
            const std::uint8_t* want = &shown.rgb[3 * shown.index[p]];
            if (c.Red != want[0] || c.Green != want[1] || c.Blue != want[2]) ++wrong;
        }
        EXPECT_EQ(wrong, 0) << "image " << k << " (frame " << images[k] << ")";
    }
    DGifCloseFile(decoded, &error);

    EXPECT_EQ(
        testing::run_output("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                            "stream=r_frame_rate,nb_read_frames -of csv=p=0 '" +
                            (dir / "demo.mp4").string() + "'"),
        "35043/500," + std::to_string(frames.size()) + "\n");
}

}  // namespace
}  // namespace vga
