#include "sibling_program.h"

#include <system_error>

namespace vga {

std::filesystem::path sibling_program(const char* name) {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self.parent_path() / name;
}

}  // namespace vga
