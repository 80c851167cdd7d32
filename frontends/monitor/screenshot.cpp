#include "screenshot.h"

#include <cstdio>
#include <string>

#include "png_file.h"

namespace vga {

std::filesystem::path save_screenshot(const Frame& frame, const std::filesystem::path& folder) {
    char stem[40];
    std::snprintf(stem, sizeof stem, "vga-%06llu", static_cast<unsigned long long>(frame.number));
    std::filesystem::path path = folder / (std::string(stem) + ".png");
    for (int n = 2; std::filesystem::exists(path); ++n)
        path = folder / (std::string(stem) + "-" + std::to_string(n) + ".png");
    write_png(path, render(frame));
    return path;
}

}  // namespace vga
