#include "lib/digest/frame_digest.h"

#include "lib/digest/digest.h"

namespace vga {

std::string frame_digest_line(const Frame& frame) { return FrameDigests().line(frame); }

std::string FrameDigests::line(const Frame& frame) {
    const bool text = frame.mode == kModeText;
    const bool was_text = any_ && previous_.mode == kModeText;
    if (!any_ || frame.dac != previous_.dac) {
        previous_.dac = frame.dac;
        palette_ = sha256_hex(frame.dac.data(), frame.dac.size());
    }
    if (text && (!was_text || frame.text != previous_.text)) {
        previous_.text = frame.text;
        pixels_ = sha256_hex(frame.text.data(), sizeof frame.text);
    } else if (!text && (!any_ || was_text || frame.pixels != previous_.pixels)) {
        previous_.pixels = frame.pixels;
        pixels_ = sha256_hex(frame.pixels.data(), frame.pixels.size());
    }
    previous_.mode = frame.mode;
    any_ = true;
    return std::to_string(frame.number) + (text ? " 3" : " 13h") + " palette:" + palette_ +
           " pixels:" + pixels_;
}

}  // namespace vga
