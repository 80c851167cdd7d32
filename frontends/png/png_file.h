// Paletted PNG files of a 320x200 screen: 8-bit indices, the frame's own
// palette, and pixel-aspect metadata (each pixel 1.2 times taller than
// wide) so that viewers can show it at 4:3.
#pragma once

#include <filesystem>

#include "frame.h"
#include "output_file.h"

namespace vga {

// Written as an OutputFile: through a temporary file in the same folder, so
// a failed write leaves no partial file; a device, FIFO or "-" (standard
// output) is written directly.  Throws FileError naming the file.
// `zlib_level` trades time for size (1 fastest, 9 smallest).
void write_png(const std::filesystem::path& path, const IndexedImage& image, int zlib_level = 6,
               OutputFile::Sync sync = OutputFile::Sync::OnCommit);

}  // namespace vga
