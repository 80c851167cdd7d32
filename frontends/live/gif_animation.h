// The page's GIF recording, byte for byte what `vga run --record x.gif`
// writes at the same scale (gif_size()): the recorder's timeline
// (gif_timeline.h), each image with its own colour table, with an LZW coder
// of its own since giflib is not built for the web.
#pragma once

#include <cstdint>
#include <vector>

#include "adapter/frame.h"
#include "frontends/recorder/gif_timeline.h"

namespace vga::web {

class GifAnimation {
  public:
    // `scale` as for gif_size().
    explicit GifAnimation(int scale) : scale_(scale) {}
    void add(const Frame& frame);
    // The whole file, the last frame shown; empty when no frame came.
    std::vector<std::uint8_t> finish();

    GifAnimation(const GifAnimation&) = delete;
    GifAnimation& operator=(const GifAnimation&) = delete;

  private:
    int scale_;
    std::vector<std::uint8_t> images_;  // each with its delay, as the file holds them
    GifTimeline timeline_{
        [this](IndexedImage image, unsigned slots) { append(image, slots, images_); }};
    void append(const IndexedImage& image, unsigned slots, std::vector<std::uint8_t>& out) const;
};

}  // namespace vga::web
