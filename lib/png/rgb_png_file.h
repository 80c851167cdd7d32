// Full-colour PNG files of a picture already at its screen shape (square
// pixels), such as a 4:3 capture scaled the monitor's sharp way.
#pragma once

#include <cstdint>
#include <filesystem>

#include "lib/files/output_file.h"

namespace vga {

// Writes width x height XRGB dots (0x00RRGGBB, rows top first) as a 24-bit
// PNG, replacing `path` only once the whole file is written.  Throws
// FileError naming the file; `zlib_level` and `sync` as for write_png.
void write_rgb_png(const std::filesystem::path& path, int width, int height,
                   const std::uint32_t* xrgb, int zlib_level = 6,
                   OutputFile::Sync sync = OutputFile::Sync::OnCommit);

}  // namespace vga
