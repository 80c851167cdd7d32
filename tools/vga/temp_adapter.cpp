/*
 * Creates the folder and names a path in it, without creating the adapter file itself.
 */
#include "tools/vga/temp_adapter.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

namespace vga {

TempAdapterPath::TempAdapterPath() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vga-run-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so pattern then holds the real folder name.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary adapter in " + pattern + ": " +
                                 std::strerror(errno));
    folder_ = pattern;
    path_ = folder_ / "adapter";
}

TempAdapterPath::~TempAdapterPath() {
    // With an error_code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

}  // namespace vga
