#include "png_sinks.h"

#include <stdexcept>

#include "aspect_capture.h"

namespace vga {

void PngFolderSink::add(const Frame& frame) {
    write_capture(folder_.claim(++count_), frame, scale_);
}

void PngFolderSink::finish() { folder_.finish(count_); }

void LastPngSink::add(const Frame& frame) {
    last_ = frame;
    any_ = true;
}

void LastPngSink::finish() {
    if (!any_) throw std::runtime_error("no frame to write to " + file_.string());
    write_capture(file_, last_, scale_);
}

}  // namespace vga
