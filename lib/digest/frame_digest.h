// A frame as one line of text, for golden runs that diff whole shows:
// "NUMBER MODE palette:SHA-256 pixels:SHA-256".  The pixels are the 64,000
// graphics bytes in mode 13h and the text cells in text mode, so a line
// matches `vga state` for the same screen.
#pragma once

#include <string>

#include "adapter/frame.h"

namespace vga {

std::string frame_digest_line(const Frame& frame);

// The lines of a run's frames in order: a palette or a picture equal to the
// previous frame's takes that frame's digest instead of being hashed again
// (a still picture, a fade that only touches the palette).
class FrameDigests {
  public:
    std::string line(const Frame& frame);

  private:
    bool any_ = false;
    Frame previous_;  // its palette and the memory its mode shows
    std::string palette_;
    std::string pixels_;
};

}  // namespace vga
