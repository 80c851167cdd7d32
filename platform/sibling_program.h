// Programs of this project find each other in the folder of the running
// executable (build/bin), not on PATH.
#pragma once

#include <filesystem>

namespace vga {

// `name` in the running executable's folder; empty when that folder cannot
// be told.
std::filesystem::path sibling_program(const char* name);

}  // namespace vga
