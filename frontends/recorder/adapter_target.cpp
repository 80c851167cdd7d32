/*
 * Guards the adapter's file by testing the target's own path and, when that is an existing folder,
 * the `.png` entries directly in it; the first match throws.
 */
#include "frontends/recorder/adapter_target.h"

#include <filesystem>
#include <stdexcept>

namespace vga {

void refuse_adapter_target(const std::string& target, const AdapterFile& adapter) {
    const auto refuse_if_adapter = [&](const std::filesystem::path& path) {
        if (adapter.is_named_by(path))
            throw std::runtime_error("cannot record to " + target + ": " + path.string() +
                                     " is the adapter file " + adapter.path().string() +
                                     "; record somewhere else");
    };
    refuse_if_adapter(target);
    // With `ec`, a target whose type cannot be read counts as no folder instead of throwing.
    std::error_code ec;
    if (std::filesystem::is_directory(target, ec))
        for (const auto& entry : std::filesystem::directory_iterator(target, ec))
            if (entry.path().extension() == ".png") refuse_if_adapter(entry.path());
}

}  // namespace vga
