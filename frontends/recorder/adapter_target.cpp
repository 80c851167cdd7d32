#include "adapter_target.h"

#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

namespace vga {

void refuse_adapter_target(const std::string& target, const AdapterFile& adapter) {
    struct stat own {};
    if (::fstat(adapter.fd(), &own) != 0) return;
    const auto refuse_if_adapter = [&](const std::filesystem::path& path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && st.st_dev == own.st_dev && st.st_ino == own.st_ino)
            throw std::runtime_error("cannot record to " + target + ": " + path.string() +
                                     " is the adapter file " + adapter.path().string() +
                                     "; record somewhere else");
    };
    refuse_if_adapter(target);
    std::error_code ec;
    if (std::filesystem::is_directory(target, ec))
        for (const auto& entry : std::filesystem::directory_iterator(target, ec))
            if (entry.path().extension() == ".png") refuse_if_adapter(entry.path());
}

}  // namespace vga
