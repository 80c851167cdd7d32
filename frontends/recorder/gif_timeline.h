// Which frames an animated GIF shows, and for how long.  GIF delays count
// centiseconds and browsers stretch any delay under 2 cs, so the 70.086 Hz
// retraces are laid on a 2 cs grid: a frame is kept when it is the first to
// begin in its 2 cs slot, and the others (2 of every 7) are dropped, except
// the last frame, which shows what the run ended on.  Kept frames that look
// the same as the one before only lengthen its delay.  Portable: the Linux
// recorder and the web page share it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "adapter/frame.h"

namespace vga {

inline constexpr int kGifCentisecondsPerSlot = 2;

// The images' size: 320x200 for scale 0, else 320*scale x 240*scale, the
// 4:3 shape, so that every viewer shows it right.
struct GifSize {
    int width, height;
};
GifSize gif_size(int scale);

// The 2 cs slot in which retrace `index` (0 for the first) of a recording
// begins; a frame is kept when its slot differs from its predecessor's.
std::uint64_t gif_slot(std::uint64_t index);

class GifTimeline {
  public:
    // Gets each image of the animation, in order, with the slots it covers.
    using Emit = std::function<void(IndexedImage image, unsigned slots)>;
    // Images of `size`, as render() draws them.
    GifTimeline(GifSize size, Emit emit) : size_(size), emit_(std::move(emit)) {}

    void add(const Frame& frame);
    // The next frame shows what the one before showed.
    void repeat();
    // The last frame, when it was dropped, then the image still held back.
    void finish();

  private:
    void keep(const Frame& frame);
    void keep_pending();
    GifSize size_;
    Emit emit_;
    std::uint64_t frames_ = 0;
    std::optional<IndexedImage> pending_;  // kept, waiting for its delay
    std::optional<Frame> pending_frame_;   // a frame that pending_ shows
    unsigned pending_slots_ = 0;           // 2 cs slots it covers so far
    std::optional<Frame> dropped_last_;    // the latest frame, when it was dropped
    bool dropped_repeat_ = false;          // it was dropped, and shows the pending image
};

}  // namespace vga
