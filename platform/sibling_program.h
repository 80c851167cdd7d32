// Programs of this project find each other in the folder of the running
// executable (build/bin, or the installed bin folder) before anywhere else.
#pragma once

#include <filesystem>

#include "lib/process/own_folder.h"

namespace vga {

// `name` in the running executable's folder; empty when that folder cannot
// be told.
std::filesystem::path sibling_program(const char* name);

// The executable `name` beside the running one, else in `installed_folder`,
// else the first on PATH; empty when there is none.
std::filesystem::path find_program(const char* name, const std::filesystem::path& installed_folder);

}  // namespace vga
