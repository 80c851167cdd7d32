#include "adapter/frame.h"

namespace vga {
bool Frame::operator==(const Frame& other) const {
    if (mode != other.mode || dac != other.dac) return false;
    if (pel_mask != other.pel_mask) return false;  // the text colours go through it too
    return mode == kModeText ? text == other.text : pixels == other.pixels;
}

}  // namespace vga
