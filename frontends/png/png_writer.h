// The libpng writing both PNG writers share: the file, libpng's set-up and
// its errors, which come back by longjmp with the reason (and a failed
// write's errno) kept for the exception.
#pragma once

#include <png.h>

#include <filesystem>

#include "output_file.h"

namespace vga {

// Writes one PNG through an OutputFile: `describe` sets the header and
// image of `info` and writes the rows of `image`.  It must be plain
// C-style (nothing to destroy), since a libpng error longjmps out of it.
// Throws FileError naming the file.
void write_png_file(const std::filesystem::path& path, int zlib_level, OutputFile::Sync sync,
                    void (*describe)(png_structp, png_infop, const void* image), const void* image);

}  // namespace vga
