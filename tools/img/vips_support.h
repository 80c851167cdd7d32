#pragma once

#include <vips/vips.h>

#include <filesystem>
#include <memory>

namespace vgaimg {

// Starts libvips once for this process, restricted to what untrusted input needs: every loader
// but the PNG and JPEG readers used here is blocked, so no input can reach another
// library through it; one worker thread and no operation cache, so memory stays bounded. Each call
// also forgets what earlier decodes reported.
void start_vips();

struct GObjectUnref {
    void operator()(void* object) const {
        if (object) g_object_unref(object);
    }
};
using VipsImagePtr = std::unique_ptr<VipsImage, GObjectUnref>;
using VipsSourcePtr = std::unique_ptr<VipsSource, GObjectUnref>;
using VipsRegionPtr = std::unique_ptr<VipsRegion, GObjectUnref>;

// The FileError for the failure libvips has just reported (truncated or corrupt data), with
// libvips' error buffer cleared.
[[noreturn]] void throw_vips_error(const std::filesystem::path& file);

}  // namespace vgaimg
