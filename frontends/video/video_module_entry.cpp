// The video module's one exported name: what the recorder's loader
// (frontends/recorder/video_module.h) finds in it.
#include <memory>

#include "frontends/recorder/video_module.h"
#include "frontends/video/video_sink.h"

namespace vga {
namespace {

std::unique_ptr<FrameSink> make_video_file(const std::filesystem::path& target,
                                           const VideoFormat& format) {
    return std::make_unique<VideoSink>(target, format);
}

}  // namespace
}  // namespace vga

extern "C" __attribute__((visibility("default")))
const vga::VideoModule vga13_video_module{vga::kVideoModuleBuild, vga::make_video_file};
