#include "frontends/recorder/video_module.h"

#include <dlfcn.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

#include "lib/files/output_file.h"
#include "lib/process/own_folder.h"

namespace vga {
namespace {

// The module, or why there is none.
struct Loaded {
    const VideoModule* module = nullptr;
    std::string problem;
};

Loaded load() {
    const std::filesystem::path path = video_module_path();
    // Resolved at once, so that a module missing a library says so here.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::error_code error;
        if (!std::filesystem::exists(path, error))
            return {nullptr, "the video module " + path.string() + " is not installed"};
        const char* why = dlerror();
        return {nullptr,
                "the video module " + path.string() + " cannot be loaded: " + (why ? why : "")};
    }
    const auto* module = static_cast<const VideoModule*>(dlsym(handle, kVideoModuleSymbol));
    if (!module || std::string_view(module->build) != kVideoModuleBuild) {
        dlclose(handle);
        return {nullptr, "the video module " + path.string() + " belongs to another build"};
    }
    return {module, ""};
}

}  // namespace

std::filesystem::path video_module_path() {
    const std::filesystem::path folder = own_folder();
    return ((folder.empty() ? std::filesystem::path(".") : folder) / VGA_VIDEO_MODULE_FOLDER /
            kVideoModuleName)
        .lexically_normal();
}

std::unique_ptr<FrameSink> make_video_sink(const std::filesystem::path& target,
                                           const TargetType& type) {
    static const Loaded loaded = load();
    if (!loaded.module)
        throw std::runtime_error("cannot record " + shown_target(target) + ": " + loaded.problem);
    return loaded.module->make_sink(target, *type.video);
}

}  // namespace vga
