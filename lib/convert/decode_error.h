#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "lib/convert/file_error.h"

namespace vgaimg {

// The reasons a decoder gives for refusing an input, worded once for every format.
inline constexpr const char* kNotAnImage = "not a PNG, JPEG, GIF or BMP image";
inline constexpr const char* kTruncated = "truncated: the file ends inside the image";

inline FileError empty_image(const std::filesystem::path& file, std::int64_t w, std::int64_t h) {
    return FileError(file, "empty image (" + std::to_string(w) + "x" + std::to_string(h) + ")");
}

inline FileError corrupt_image(const std::filesystem::path& file, const std::string& detail) {
    return FileError(file, "corrupt image data (" + detail + ")");
}

}  // namespace vgaimg
