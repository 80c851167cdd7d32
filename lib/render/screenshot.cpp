#include "lib/render/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#include "lib/files/output_file.h"
#include "lib/render/aspect_capture.h"

namespace vga {

namespace {

// Creates the first free name of vga-FRAME.png, vga-FRAME-2.png, ... as an empty
// file of ours, so that no other screenshot or program takes it meanwhile.
std::filesystem::path claim_name(const std::filesystem::path& folder, std::uint64_t number) {
    char stem[40];
    std::snprintf(stem, sizeof stem, "vga-%06llu", static_cast<unsigned long long>(number));
    for (int n = 1;; ++n) {
        const std::filesystem::path path =
            folder / (std::string(stem) + (n > 1 ? "-" + std::to_string(n) : "") + ".png");
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) throw FileError(path, "cannot create", errno);
    }
}

}  // namespace

std::filesystem::path save_screenshot(const Frame& frame, const std::filesystem::path& folder,
                                      int scale) {
    const std::filesystem::path path = claim_name(folder, frame.number);
    try {
        write_capture(path, frame, scale);  // replaces the empty file whole
    } catch (...) {
        ::unlink(path.c_str());
        throw;
    }
    return path;
}

}  // namespace vga
