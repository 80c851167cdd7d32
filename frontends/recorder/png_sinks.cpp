#include "png_sinks.h"

#include <cstdio>
#include <stdexcept>
#include <system_error>

#include "png_file.h"

namespace vga {

PngFolderSink::PngFolderSink(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec || !std::filesystem::is_directory(folder_))
        throw std::runtime_error("cannot create folder " + folder_.string() + ": " +
                                 (ec ? ec.message() : "not a folder"));
}

void PngFolderSink::add(const Frame& frame) {
    char name[32];
    std::snprintf(name, sizeof name, "%06lu.png", ++count_);
    write_png(folder_ / name, render(frame));
}

void LastPngSink::add(const Frame& frame) {
    last_ = frame;
    any_ = true;
}

void LastPngSink::finish() {
    if (!any_) throw std::runtime_error("no frame to write to " + file_.string());
    write_png(file_, render(last_));
}

}  // namespace vga
