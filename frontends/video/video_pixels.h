// Frames in the pixel format their encoder takes: the palette's colours are
// laid out once a frame, then every pixel is a table look-up.  The shared
// formats' frames are scaled with sharp pixels to their size (1600x1200:
// each pixel 5 wide, 6 tall, exact 4:3) and converted to YUV with the BT.709 matrix at
// limited range, the one their files are tagged with.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "adapter/frame.h"
#include "frontends/video/av_video.h"
#include "lib/targets/targets.h"

struct SwsContext;
struct AVBufferPool;

namespace vga {

class VideoPixels {
  public:
    enum class Kind {
        bgr0,           // four bytes a pixel, the fourth unused (FFV1)
        gbrp,           // a plane of green, one of blue, one of red (UtVideo)
        yuv420p_sharp,  // scaled, 4:2:0 (H.264, VP9)
    };
    // In the pixel format and size `format` names.
    explicit VideoPixels(const VideoFormat& format);
    ~VideoPixels();
    VideoPixels(const VideoPixels&) = delete;
    VideoPixels& operator=(const VideoPixels&) = delete;

    AVPixelFormat format() const;
    int width() const;
    int height() const;
    // A new frame of `image`, numbered `pts`.
    FramePtr frame(const IndexedImage& image, std::int64_t pts);
    // The same, in a frame of this object's own that is rewritten by the
    // next call (made writable first should an encoder still hold it):
    // no new memory for encoders that are done with a frame at once.
    const AVFrame& frame_in_place(const IndexedImage& image, std::int64_t pts);

  private:
    FramePtr new_frame();
    void fill(const IndexedImage& image, std::int64_t pts, AVFrame& frame);

    Kind kind_;
    int width_, height_;
    std::vector<unsigned char> rgb_;  // the 320x200 RGB the scaler reads
    SwsContext* scaler_ = nullptr;
    FramePtr reused_;
    // New frames' pixels, given back when the encoder is done with them: a
    // frame of the shared formats is 2.8 MiB, which the heap would give
    // back to the system and fault in again for every frame.
    AVBufferPool* buffers_ = nullptr;
};

}  // namespace vga
