// The deflate step of PNGs (ApngWriter) where there is no zlib: the web
// page's module.
#pragma once

#include <span>
#include <vector>

namespace vga {

// `bytes` as a zlib stream, by stb's compressor.
std::vector<unsigned char> stb_deflate(std::span<const unsigned char> bytes);

}  // namespace vga
