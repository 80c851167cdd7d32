#include "frame_sink.h"

#include <stdexcept>

#include "digest_sink.h"
#include "gif_sink.h"
#include "html_sink.h"
#include "png_sinks.h"
#include "video_sink.h"

namespace vga {

namespace {

bool names_folder(const std::filesystem::path& target) {
    const std::string s = target.string();
    return (!s.empty() && s.back() == '/') || std::filesystem::is_directory(target);
}

}  // namespace

std::unique_ptr<FrameSink> make_sink(const std::filesystem::path& target) {
    if (names_folder(target)) return std::make_unique<PngFolderSink>(target);
    const std::string ending = target.extension().string();
    if (ending == ".png") return std::make_unique<LastPngSink>(target);
    if (ending == ".gif") return std::make_unique<GifSink>(target);
    if (ending == ".html") return std::make_unique<HtmlSink>(target);
    if (ending == ".txt") return std::make_unique<DigestSink>(target);
    if (is_video_ending(ending)) return std::make_unique<VideoSink>(target);
    throw std::runtime_error(
        "cannot record to " + target.string() + ": unknown ending '" + ending +
        "' (use a folder/, .png, .gif, .html, .mp4, .webm, .mkv, .avi or .txt)");
}

}  // namespace vga
