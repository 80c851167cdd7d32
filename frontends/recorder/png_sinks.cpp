#include "png_sinks.h"

#include <stdexcept>

#include "aspect_capture.h"
#include "output_file.h"

namespace vga {

// Names are claimed here, in order; the frames are scaled, compressed and
// written on the pool's threads.
void PngFolderSink::add(const Frame& frame) {
    written_.push(
        [path = folder_.claim(++count_), frame, scale = scale_] {
            write_capture(path, frame, scale, kFolderPngLevel, OutputFile::Sync::Never);
        },
        [] {});
}

void PngFolderSink::finish() {
    written_.drain([] {});
    folder_.finish(count_);
}

LastPngSink::LastPngSink(std::filesystem::path file, int scale)
    : file_(std::move(file)), scale_(scale) {
    // A trial temporary file, removed again; a FIFO or device is left
    // unopened, as opening it would show its reader an end.
    if (!written_in_place(file_)) OutputFile trial(file_);
}

void LastPngSink::add(const Frame& frame) {
    last_ = frame;
    any_ = true;
}

void LastPngSink::finish() {
    if (!any_) throw std::runtime_error("no frame to write to " + file_.string());
    write_capture(file_, last_, scale_);
}

}  // namespace vga
