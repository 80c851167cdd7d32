// Video recording through the ffmpeg command-line tool: raw frames at
// 70.086 fps go down a pipe, in the pixel format the encoder takes.  Shared formats (.mp4, .webm)
// are scaled with sharp pixels to 1600x1200 (each pixel 5 wide, 6 tall: exact 4:3); archive formats
// (.mkv, .avi) keep 320x200 losslessly, marked 4:3.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "encode_pool.h"
#include "frame_sink.h"
#include "output_file.h"
#include "piped_process.h"
#include "video_pixels.h"

namespace vga {

// True for the endings VideoSink writes (".mp4", ".webm", ".mkv", ".avi").
bool is_video_ending(std::string_view ending);

inline constexpr std::size_t kVideoFramesInFlight = 8;

class VideoSink : public FrameSink {
  public:
    // Throws std::runtime_error naming the target and ffmpeg when ffmpeg is
    // not installed, std::invalid_argument for an ending it does not write.
    explicit VideoSink(const std::filesystem::path& target);
    void add(const Frame& frame) override;
    void finish() override;
    std::filesystem::path partial_file() const override { return out_.temporary_path(); }

  private:
    void feed(const IndexedImage& image);
    [[noreturn]] void fail(const std::string& what);

    std::filesystem::path target_;
    OutputFile out_;  // ffmpeg writes the temporary file; it is renamed when whole
    std::unique_ptr<PipedProcess> ffmpeg_;
    std::optional<VideoPixels> pixels_;  // the pipe's frames, made on the pool's thread
    // Last, so that they go first: the thread that feeds ffmpeg (one, for
    // the frames' order), and the frames waiting for it.
    EncodePool pool_{1};
    InOrder<void> fed_{pool_, kVideoFramesInFlight};
};

}  // namespace vga
