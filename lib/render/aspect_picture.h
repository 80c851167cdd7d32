// A frame at the shape a 4:3 screen shows: `scale` times 320 across and 240
// down, scaled the monitor's sharp way (whole factors nearest neighbour, only
// the remaining fraction smoothed), so that pixels stay crisp blocks and a
// viewer that knows nothing of pixel aspect shows the right shape.  No file
// is written here: the web page builds it too.
#pragma once

#include "adapter/frame.h"
#include "lib/render/screen_picture.h"

namespace vga {

inline constexpr int kMaxCaptureScale = 10;

// The frame (graphics or text screen) at 320*scale x 240*scale.  Throws
// std::invalid_argument for a scale outside 1..kMaxCaptureScale.
ScreenPicture aspect_picture(const Frame& frame, int scale);

}  // namespace vga
