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

namespace {

// The frame number of a file this sink names, or 0 for any other file.
unsigned long frame_number(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    if (file.extension() != ".png" || name.size() < 10) return 0;
    const std::string digits = name.substr(0, name.size() - 4);
    if (digits.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::stoul(digits);
}

}  // namespace

void PngFolderSink::finish() {
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
        if (entry.is_regular_file() && frame_number(entry.path()) > count_)
            std::filesystem::remove(entry.path());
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
