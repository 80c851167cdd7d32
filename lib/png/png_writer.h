// The libpng writing both PNG writers share: libpng's set-up and its
// errors, which come back by longjmp with the reason kept for the
// exception.  A PNG is made in memory, then written in one piece
// (write_png_bytes in png_file.h).
#pragma once

#include <png.h>

#include <filesystem>
#include <vector>

namespace vga {

// The bytes of one PNG: `describe` sets the header and image of `info` and
// writes the rows of `image`.  It must be plain C-style (nothing to
// destroy), since a libpng error longjmps out of it.  Throws FileError
// naming `path`, the file the bytes are for.
std::vector<unsigned char> png_bytes(const std::filesystem::path& path, int zlib_level,
                                     void (*describe)(png_structp, png_infop, const void* image),
                                     const void* image);

}  // namespace vga
