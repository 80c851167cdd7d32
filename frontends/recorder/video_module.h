// Video recordings are made by a module of their own (vga13-video.so), which
// links libavcodec and libavformat: only a recording to a video ending
// loads it, so every other start of a program of the project maps none of
// those libraries.  It lies in the folder kVideoModuleFolder names from the
// running executable's: ../lib/vga13 (build/lib/vga13 in the build tree,
// PREFIX/lib/vga13 installed, as the install's libdir says).
#pragma once

#include <filesystem>
#include <memory>

#include "frontends/recorder/frame_sink.h"
#include "lib/targets/targets.h"

namespace vga {

// What the module exports under the name "vga13_video_module".
struct VideoModule {
    // The version it belongs to, kVideoModuleBuild: a module of another is
    // not used.
    const char* build;
    // A sink writing `target` in `format`; throws as VideoSink does.
    std::unique_ptr<FrameSink> (*make_sink)(const std::filesystem::path& target,
                                            const VideoFormat& format);
};

inline constexpr const char* kVideoModuleName = "vga13-video.so";
inline constexpr const char* kVideoModuleBuild = VGA_VIDEO_MODULE_BUILD;
inline constexpr const char* kVideoModuleSymbol = "vga13_video_module";

// The module's file for the running executable.
std::filesystem::path video_module_path();

// A sink for a video ending's row, from the module, loaded on first use
// and kept for the process's life.  Throws std::runtime_error naming the
// target and the module when the module is missing or of another build.
std::unique_ptr<FrameSink> make_video_sink(const std::filesystem::path& target,
                                           const TargetType& type);

}  // namespace vga
