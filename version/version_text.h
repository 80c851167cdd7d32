// What --version prints for every tool of the project.
#pragma once

#include <string>

namespace vga {

// "PROGRAM VERSION", and " (git DESCRIBE)" when built from a git checkout.
std::string version_text(const std::string& program);

}  // namespace vga
