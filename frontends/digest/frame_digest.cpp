#include "frame_digest.h"

#include "digest.h"

namespace vga {

std::string frame_digest_line(const Frame& frame) {
    const bool text = frame.mode == kModeText;
    const std::string pixels = text ? sha256_hex(frame.text.data(), sizeof frame.text)
                                    : sha256_hex(frame.pixels.data(), frame.pixels.size());
    return std::to_string(frame.number) + (text ? " 3" : " 13h") +
           " palette:" + sha256_hex(frame.dac.data(), frame.dac.size()) + " pixels:" + pixels;
}

}  // namespace vga
