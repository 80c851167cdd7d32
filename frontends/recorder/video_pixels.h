// Frames for ffmpeg in the pixel format its encoder takes, so that ffmpeg
// converts nothing on the way (the shared formats' scaling aside): the
// palette's colours are laid out once a frame, then every pixel is a table
// look-up.
#pragma once

#include <span>
#include <vector>

#include "frame.h"

namespace vga {

class VideoPixels {
  public:
    enum class Kind {
        rgb24,  // three bytes a pixel (the shared formats, scaled by ffmpeg)
        bgr0,   // four bytes a pixel, the fourth unused (FFV1)
        gbrp,   // a plane of green, one of blue, one of red (UtVideo)
    };
    explicit VideoPixels(Kind kind);

    const char* pixel_format() const;  // as ffmpeg names it
    // The 320x200 frame as ffmpeg reads it; valid until the next call.
    std::span<const unsigned char> pack(const IndexedImage& image);

  private:
    Kind kind_;
    std::vector<unsigned char> bytes_;
};

}  // namespace vga
