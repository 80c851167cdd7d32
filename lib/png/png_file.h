// Paletted PNG files of a 320x200 screen: 8-bit indices, the frame's own
// palette, and pixel-aspect metadata (each pixel 1.2 times taller than
// wide) so that viewers can show it at 4:3.
#pragma once

#include <array>
#include <filesystem>
#include <vector>

#include "adapter/frame.h"
#include "lib/files/output_file.h"

namespace vga {

// Written as an OutputFile: through a temporary file in the same folder, so
// a failed write leaves no partial file; a device, FIFO or "-" (standard
// output) is written directly.  Throws FileError naming the file.
// `zlib_level` trades time for size (1 fastest, 9 smallest).
void write_png(const std::filesystem::path& path, const IndexedImage& image, int zlib_level = 6,
               OutputFile::Sync sync = OutputFile::Sync::OnCommit);

// Writes a whole PNG file made in memory, as write_png does.
void write_png_bytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes,
                     OutputFile::Sync sync = OutputFile::Sync::OnCommit);

// The bytes write_png writes, in memory; errors name `path`.
std::vector<unsigned char> indexed_png_bytes(const std::filesystem::path& path,
                                             const IndexedImage& image, int zlib_level);

// What indexed_png_bytes would give for the same indices with the palette
// `rgb`: the compressed pixels depend on the indices alone, so only the
// palette chunk changes.  `png` must come from indexed_png_bytes.
void replace_palette(std::vector<unsigned char>& png,
                     const std::array<std::uint8_t, kDacBytes>& rgb);

}  // namespace vga
