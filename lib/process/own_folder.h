// Where the running executable lies: the programs, the tools and the video
// module of this project are found from there (build/bin, or the installed
// bin folder).
#pragma once

#include <filesystem>

namespace vga {

// The running executable's folder; empty when it cannot be told.
std::filesystem::path own_folder();

}  // namespace vga
