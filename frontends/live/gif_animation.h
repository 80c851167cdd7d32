// The page's GIF recording, laid out as `vga run --record x.gif` lays it out
// (320x200, each kept frame with its own colour table, the retraces on a
// 2 cs grid, a frame that looks like the one before lengthening its delay,
// the last frame always shown), with an LZW coder of its own since giflib
// is not built for the web.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "frame.h"

namespace vga::web {

class GifAnimation {
  public:
    void add(const Frame& frame);
    // The file as it stands with `last` (the display now) shown at the end
    // when it differs from the last frame added; empty when no frame came.
    std::vector<std::uint8_t> file(const std::optional<Frame>& last) const;

  private:
    struct Image {
        IndexedImage picture;
        unsigned slots = 1;
    };
    void keep(const Frame& frame);
    std::uint64_t frames_ = 0;
    std::optional<Frame> dropped_last_;
    std::vector<std::vector<std::uint8_t>> written_;  // images done, each with its delay
    std::optional<Image> pending_;
};

}  // namespace vga::web
