#include "version.h"

#include "git_describe.h"
#include "include/pc_regs.h"
#include "version/version_text.h"

namespace vga {

std::string version_text(const std::string& program) {
    // Adjacent literals are joined, so VGA_VERSION must be a string literal.
    std::string text = program + " " VGA_VERSION;
    const std::string describe = VGA_GIT_DESCRIBE;
    if (!describe.empty()) text += " (git " + describe + ")";
    return text;
}

std::string vga_version_text() {
    return version_text("vga") + "\nprograms' interface " + std::to_string(PC_INTERFACE_MAJOR) +
           "." + std::to_string(PC_INTERFACE_MINOR);
}

}  // namespace vga
