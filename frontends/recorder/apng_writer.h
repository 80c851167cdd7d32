// PNG and animated PNG files of pictures in full colour, piece by piece in
// the order they are written.  Every PNG and APNG of a recording or a screen
// is made here, on Linux and in the web page's module alike; only the
// deflate step differs between them, and is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "lib/render/screen_picture.h"

namespace vga {

// Compresses `bytes` into a zlib stream (a header, deflate data and the
// Adler-32 of `bytes`).  May be called from several threads at once.
using Deflate = std::vector<unsigned char> (*)(std::span<const unsigned char> bytes);

class ApngWriter {
  public:
    explicit ApngWriter(Deflate deflate) : deflate_(deflate) {}

    // A PNG of the picture, whole.
    std::vector<unsigned char> png(const ScreenPicture& picture) const;

    // An APNG: start(), frame() for each frame in turn, end(), and then the
    // bytes from kAnimationAt replaced by animation(the frame count).
    // start() counts no frame (the count is known only at the end); the
    // animation plays in a loop.
    static std::vector<unsigned char> start(int width, int height);
    static constexpr std::size_t kAnimationAt = 8 + 25;  // after the signature and header
    static std::vector<unsigned char> animation(std::uint32_t frames);
    // Frame `index`'s chunks, shown vga::frame_delay_ms(index): the whole
    // picture for the first (`before` null), else only the rectangle where
    // it differs from `before`, the frame before's picture, drawn over it.
    std::vector<unsigned char> frame(std::uint32_t index, const ScreenPicture& picture,
                                     const ScreenPicture* before) const;
    static std::vector<unsigned char> end();

    // png() and frame() in two steps, around a deflate that answers later
    // (the browser's): the rows to deflate, then the bytes from them
    // deflated.  frame_rows() leaves the frame's control data in `control`
    // for frame_chunks().
    static std::vector<unsigned char> png_rows(const ScreenPicture& picture);
    static std::vector<unsigned char> png_from(int width, int height,
                                               std::span<const unsigned char> deflated);
    static std::vector<unsigned char> frame_rows(std::uint32_t index, const ScreenPicture& picture,
                                                 const ScreenPicture* before,
                                                 std::vector<unsigned char>& control);
    static std::vector<unsigned char> frame_chunks(std::uint32_t index,
                                                   const std::vector<unsigned char>& control,
                                                   std::span<const unsigned char> deflated);

  private:
    Deflate deflate_;
};

}  // namespace vga
