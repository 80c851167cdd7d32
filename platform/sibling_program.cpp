#include "platform/sibling_program.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <system_error>

namespace vga {
namespace {

// The test for a regular file is needed because access with X_OK also succeeds on folders that may
// be entered.
bool is_executable(const std::filesystem::path& file) {
    std::error_code error;
    return !file.empty() && std::filesystem::is_regular_file(file, error) &&
           access(file.c_str(), X_OK) == 0;
}

}  // namespace

std::filesystem::path sibling_program(const char* name) {
    const std::filesystem::path folder = own_folder();
    return folder.empty() ? folder : folder / name;
}

std::filesystem::path find_program(const char* name,
                                   const std::filesystem::path& installed_folder) {
    if (auto beside = sibling_program(name); is_executable(beside)) return beside;
    // Without the test for empty, the joined path would be the bare name, looked up in the current
    // folder.
    if (!installed_folder.empty() && is_executable(installed_folder / name))
        return installed_folder / name;
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        // Without a colon, substr takes all that is left, and the loop ends after this last entry.
        const std::string_view dir = rest.substr(0, colon);
        // An empty entry means the current folder, as for the shell.
        const std::filesystem::path candidate =
            std::filesystem::path(dir.empty() ? "." : std::string(dir)) / name;
        if (is_executable(candidate)) return candidate;
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return {};
}

}  // namespace vga
