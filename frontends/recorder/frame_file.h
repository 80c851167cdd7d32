// One frame's file of a folder recording, written so that its name only
// ever shows a whole file.
#pragma once

#include <cstddef>
#include <filesystem>

namespace vga {

// Writes `size` bytes as `path`.  A name no file has yet (`replaces`
// false) gets an unnamed file in its folder, linked under the name once
// whole: one change to the folder instead of a temporary file's creation
// and rename, and nothing left behind if the process is killed.  Where the
// folder takes no unnamed files, or a file has that name after all, the
// file is written through a temporary name as OutputFile does.  Throws
// FileError naming the file.
void write_frame_file(const std::filesystem::path& path, bool replaces, const void* data,
                      std::size_t size);

}  // namespace vga
