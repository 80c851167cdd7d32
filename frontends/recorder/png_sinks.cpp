#include "png_sinks.h"

#include <stdexcept>

#include "png_file.h"

namespace vga {

void PngFolderSink::add(const Frame& frame) {
    write_png(folder_.claim(++count_), render(frame), OutputFile::Sync::Never);
}

void PngFolderSink::finish() { folder_.finish(count_); }

void LastPngSink::add(const Frame& frame) {
    last_ = frame;
    any_ = true;
}

void LastPngSink::finish() {
    if (!any_) throw std::runtime_error("no frame to write to " + file_.string());
    write_png(file_, render(last_));
}

}  // namespace vga
