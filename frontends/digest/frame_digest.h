// A frame as one line of text, for golden runs that diff whole shows:
// "NUMBER MODE palette:SHA-256 pixels:SHA-256".  The pixels are the 64,000
// graphics bytes in mode 13h and the text cells in text mode, so a line
// matches `vga state` for the same screen.
#pragma once

#include <string>

#include "frame.h"

namespace vga {

std::string frame_digest_line(const Frame& frame);

}  // namespace vga
