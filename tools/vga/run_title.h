// The title a run's monitor window shows: the command's name and arguments.
#pragma once

#include <string>
#include <vector>

namespace vga::cli {

// The program's file name and its arguments, one space apart, with control
// characters (a newline in an argument) shown as spaces, and cut to 80
// bytes with "..." when longer, never inside a UTF-8 character.
std::string run_title(const std::vector<std::string>& command);

}  // namespace vga::cli
