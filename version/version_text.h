// What --version prints for every tool of the project.
#pragma once

#include <string>

namespace vga {

// "PROGRAM VERSION", and " (git DESCRIBE)" when built from a git checkout.
std::string version_text(const std::string& program);

// What vga's --version prints: version_text("vga"), then a line with the
// version of the programs' interface, "programs' interface MAJOR.MINOR".
std::string vga_version_text();

}  // namespace vga
