#include "frame_sink.h"

#include <stdexcept>

#include "digest_sink.h"
#include "gif_sink.h"
#include "html_sink.h"
#include "output_file.h"
#include "png_sinks.h"
#include "video_sink.h"

namespace vga {

namespace {

bool names_folder(const std::filesystem::path& target) {
    const std::string s = target.string();
    return (!s.empty() && s.back() == '/') || std::filesystem::is_directory(target);
}

}  // namespace

TargetKind target_kind(const std::filesystem::path& target) {
    if (target.empty()) throw TargetError("the recording target is empty");
    if (names_folder(target)) return TargetKind::Folder;
    const std::string ending = lower_ending(target);
    if (ending == ".png") return TargetKind::LastPng;
    if (ending == ".gif") return TargetKind::Gif;
    if (ending == ".html") return TargetKind::Html;
    if (ending == ".txt") return TargetKind::Digest;
    if (is_video_ending(ending)) return TargetKind::Video;
    throw TargetError("cannot record to " + target.string() + ": unknown ending '" +
                      target.extension().string() +
                      "' (use a folder/, .png, .gif, .html, .mp4, .webm, .mkv, .avi or .txt)");
}

void check_target(const std::filesystem::path& target, const SinkOptions& options) {
    const TargetKind kind = target_kind(target);
    if (options.scale && kind != TargetKind::Folder && kind != TargetKind::LastPng &&
        kind != TargetKind::Gif)
        throw TargetError("--scale applies to PNG and GIF recordings, not " + target.string());
}

std::unique_ptr<FrameSink> make_sink(const std::filesystem::path& target,
                                     const SinkOptions& options) {
    check_target(target, options);
    switch (target_kind(target)) {
        case TargetKind::Folder:
            return std::make_unique<PngFolderSink>(target, options.scale);
        case TargetKind::LastPng:
            return std::make_unique<LastPngSink>(target, options.scale);
        case TargetKind::Gif:
            return std::make_unique<GifSink>(target, options.scale);
        case TargetKind::Html:
            return std::make_unique<HtmlSink>(target);
        case TargetKind::Digest:
            return std::make_unique<DigestSink>(target);
        case TargetKind::Video:
            break;
    }
    return std::make_unique<VideoSink>(target);
}

}  // namespace vga
