/*
 * Saves a frame as a PNG named after its number, such as vga-000042.png. If that name exists it
 * tries vga-000042-2.png, then -3, until one is free.
 */
#include "screenshot.h"

#include <cstdio>
#include <string>

#include "aspect_capture.h"

namespace vga {

std::filesystem::path save_screenshot(const Frame& frame, const std::filesystem::path& folder,
                                      int scale) {
    char stem[40];
    std::snprintf(stem, sizeof stem, "vga-%06llu", static_cast<unsigned long long>(frame.number));
    std::filesystem::path path = folder / (std::string(stem) + ".png");
    for (int n = 2; std::filesystem::exists(path); ++n)
        path = folder / (std::string(stem) + "-" + std::to_string(n) + ".png");
    write_capture(path, frame, scale);
    return path;
}

}  // namespace vga
