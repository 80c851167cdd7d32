// F12 in the monitor: the frame as a paletted PNG, the same file `vga shot`
// writes, under a name that does not overwrite an earlier one.
#pragma once

#include <filesystem>

#include "adapter/frame.h"

namespace vga {

// Writes `frame` to `folder`/vga-FRAME.png (vga-FRAME-2.png, ... when that
// exists), at `scale` as write_capture does, and returns the path.  Throws
// std::runtime_error naming the file.
std::filesystem::path save_screenshot(const Frame& frame, const std::filesystem::path& folder,
                                      int scale = 0);

}  // namespace vga
