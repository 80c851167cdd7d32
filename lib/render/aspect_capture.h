// Captures at the shape a 4:3 screen shows (aspect_picture.h) as PNG files.
#pragma once

#include <filesystem>

#include "adapter/frame.h"
#include "lib/files/output_file.h"
#include "lib/render/aspect_picture.h"

namespace vga {

// Writes the frame as a PNG: with a scale, aspect_picture(frame, scale) in
// full colour; with scale 0, the 320x200 paletted screen with pixel-aspect
// metadata.  `zlib_level` and `sync` as for write_png.  Throws
// std::runtime_error naming the file.
void write_capture(const std::filesystem::path& path, const Frame& frame, int scale,
                   int zlib_level = 6, OutputFile::Sync sync = OutputFile::Sync::OnCommit);

}  // namespace vga
