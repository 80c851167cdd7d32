// Captures at the shape a 4:3 screen shows: `scale` times 320 across and 240
// down, scaled the monitor's sharp way (whole factors nearest neighbour, only
// the remaining fraction smoothed), so that pixels stay crisp blocks and a
// viewer that knows nothing of pixel aspect shows the right shape.
#pragma once

#include <filesystem>

#include "adapter/frame.h"
#include "lib/files/output_file.h"
#include "lib/render/screen_picture.h"

namespace vga {

inline constexpr int kMaxCaptureScale = 10;

// The frame (graphics or text screen) at 320*scale x 240*scale.  Throws
// std::invalid_argument for a scale outside 1..kMaxCaptureScale.
ScreenPicture aspect_picture(const Frame& frame, int scale);

// Writes the frame as a PNG: with a scale, aspect_picture(frame, scale) in
// full colour; with scale 0, the 320x200 paletted screen with pixel-aspect
// metadata.  `zlib_level` and `sync` as for write_png.  Throws
// std::runtime_error naming the file.
void write_capture(const std::filesystem::path& path, const Frame& frame, int scale,
                   int zlib_level = 6, OutputFile::Sync sync = OutputFile::Sync::OnCommit);

}  // namespace vga
