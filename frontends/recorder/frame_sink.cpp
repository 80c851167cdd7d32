#include "frame_sink.h"

#include <stdexcept>

#include "png_sinks.h"

namespace vga {

namespace {

bool names_folder(const std::filesystem::path& target) {
    const std::string s = target.string();
    return (!s.empty() && s.back() == '/') || std::filesystem::is_directory(target);
}

}  // namespace

std::unique_ptr<FrameSink> make_sink(const std::filesystem::path& target) {
    if (names_folder(target)) return std::make_unique<PngFolderSink>(target);
    const std::string ending = target.extension().string();
    if (ending == ".png") return std::make_unique<LastPngSink>(target);
    throw std::runtime_error("cannot record to " + target.string() + ": unknown ending '" + ending +
                             "' (use a folder/ or .png)");
}

}  // namespace vga
