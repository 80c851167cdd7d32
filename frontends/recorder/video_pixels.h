// Frames for ffmpeg in the pixel format its encoder takes, so that ffmpeg
// itself converts and scales nothing: the palette's colours are worked out
// once a frame, then every pixel is a table look-up.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "frame.h"

namespace vga {

class VideoPixels {
  public:
    enum class Kind {
        bgr0,  // 320x200, four bytes a pixel (lossless FFV1)
        gbrp,  // 320x200, green, blue and red planes (lossless UtVideo)
        // 1600x1200, each pixel 5 wide and 6 tall, BT.709 at limited range;
        // a chroma sample averages the two pixels its block may straddle.
        sharp_yuv420p,
    };
    explicit VideoPixels(Kind kind);

    const char* pixel_format() const;  // as ffmpeg names it
    std::string video_size() const;    // "WIDTHxHEIGHT"
    // The frame as ffmpeg reads it; valid until the next call.
    std::span<const unsigned char> pack(const IndexedImage& image);

  private:
    // Each sample of a plane is the mean of two pixels of the picture
    // (the same one twice where it covers one).
    struct Plane {
        int width;
        std::vector<int> left, right;  // per column, the pixels averaged
        std::vector<int> rows;         // per row, the picture's row
    };
    void pack_bgr0(const IndexedImage& image);
    void pack_planes(const IndexedImage& image);

    Kind kind_;
    int scale_x_ = 1, scale_y_ = 1;
    std::vector<Plane> planes_;
    std::vector<unsigned char> bytes_;
};

}  // namespace vga
