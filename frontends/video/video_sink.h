// Video recording, encoded and written in-process with libavcodec and
// libavformat at 70.086 fps, in the format a target row names
// (lib/targets): shared formats (.mp4, .webm) are scaled with sharp pixels
// (1600x1200: each pixel 5 wide, 6 tall, exact 4:3); archive formats (.mkv,
// .avi) keep 320x200 losslessly, marked 4:3.  It lives in the video module,
// which only a recording to a video ending loads (video_module.h).
//
// Archive formats are coded on several encoders at once, each taking a
// whole group of pictures (which starts with a key frame and depends on
// nothing before it) in turn; their packets are written in the frames'
// order, so the file is the one a single encoder makes.  Shared formats
// have one encoder, with threads of its own, fed frames scaled on the
// pool's threads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "frontends/recorder/frame_sink.h"
#include "frontends/video/av_video.h"
#include "frontends/video/video_pixels.h"
#include "lib/files/output_file.h"
#include "lib/pool/encode_pool.h"
#include "lib/targets/targets.h"

namespace vga {

class VideoSink : public FrameSink {
  public:
    // Writes `target` in `format`, whatever its name; "-" is standard
    // output.  Throws std::runtime_error naming the target when this
    // system's libavcodec lacks the encoder, FileError when the file cannot
    // be made.
    VideoSink(const std::filesystem::path& target, const VideoFormat& format);
    ~VideoSink() override;
    void add(const Frame& frame) override;
    void finish() override;
    std::filesystem::path partial_file() const override { return out_.temporary_path(); }

  private:
    struct Lane;  // one encoder slot with its pixel converter
    // A group of frames done on a lane: packets for the archive formats,
    // converted frames for the shared formats' one encoder.
    struct Batch {
        std::vector<PacketPtr> packets;
        std::vector<FramePtr> frames;
    };

    void send_batch();
    Batch work(Lane& lane, std::vector<IndexedImage> images, std::int64_t first);
    void to_writer(Batch batch);
    void write(Batch& batch);
    void end_encoders();

    std::filesystem::path target_;
    const VideoFormat& format_;
    EncoderSettings settings_;  // every encoder's
    OutputFile out_;            // libavformat writes the temporary file; it is renamed when whole
    std::vector<std::unique_ptr<Lane>> lanes_;
    std::unique_ptr<VideoEncoder> shared_encoder_;  // the shared formats' one encoder
    std::unique_ptr<VideoMuxer> muxer_;
    std::vector<IndexedImage> gathering_;  // the next batch's frames
    std::int64_t frames_ = 0;              // frames added so far
    std::uint64_t batches_ = 0;
    // The lanes' threads and the batches they work on; the thread that
    // encodes (shared formats) and writes in order, and what waits for it.
    EncodePool pool_;
    InOrder<Batch> done_;
    EncodePool writer_{1};
    InOrder<void> written_{writer_, 1};
};

}  // namespace vga
