// Animated PNG recording: every frame kept, each shown 14 or 15 ms so that
// the frames keep to 70.086 a second in players that count whole
// milliseconds, as browsers do; in full colour
// at 4:3 with sharp pixels: each picture is the one a folder recording at
// the same scale holds.  After the first, a frame stores only the rectangle
// that changed from the frame before, drawn over it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <vector>

#include "adapter/frame.h"
#include "frontends/recorder/apng_writer.h"
#include "frontends/recorder/frame_sink.h"
#include "lib/files/output_file.h"
#include "lib/pool/encode_pool.h"
#include "lib/render/screen_picture.h"

namespace vga {

class ApngSink : public FrameSink {
  public:
    // Frames of 320*scale x 240*scale.  Throws FileError when the file
    // cannot be made, std::runtime_error for a target written in place (a
    // FIFO, a device): the frame count, written first, is known only at the
    // end.
    ApngSink(const std::filesystem::path& target, int scale);
    ~ApngSink() override;
    void add(const Frame& frame) override { push(frame, false); }
    // Takes the picture of the frame before as it is.
    void repeat(const Frame& frame) override { push(frame, true); }
    void finish() override;
    std::filesystem::path partial_file() const override { return out_.temporary_path(); }

  private:
    void push(const Frame& frame, bool same);
    std::filesystem::path target_;
    int scale_;
    ApngWriter writer_;
    OutputFile out_;
    using Picture = std::shared_ptr<const ScreenPicture>;
    std::uint32_t frames_ = 0;
    std::shared_future<Picture> previous_;  // the last frame's picture, once scaled
    EncodePool pool_;
    InOrder<std::vector<unsigned char>> chunks_;  // frames in flight, fewer the larger they are
};

}  // namespace vga
