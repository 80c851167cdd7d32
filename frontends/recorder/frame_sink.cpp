#include "frontends/recorder/frame_sink.h"

#include <unistd.h>

#include <stdexcept>

#include "frontends/recorder/apng_sink.h"
#include "frontends/recorder/digest_sink.h"
#include "frontends/recorder/gif_sink.h"
#include "frontends/recorder/html_sink.h"
#include "frontends/recorder/png_sinks.h"
#include "frontends/recorder/video_module.h"
#include "lib/files/output_file.h"

namespace vga {

namespace {

// The slash lets a folder that does not exist yet be named: "clips/" counts at once, "clips" only
// when it is already a directory.
bool names_folder(const std::filesystem::path& target) {
    const std::string s = target.string();
    return (!s.empty() && s.back() == '/') || std::filesystem::is_directory(target);
}

const TargetType& streamed_type(std::string_view format) {
    const TargetType* type = format.empty() ? nullptr : find_target_type(format);
    const std::string streaming = target_endings(true);
    if (!type)
        throw TargetError(format.empty()
                              ? "standard output (-) needs --format ENDING, one of " + streaming
                              : "--format: unknown ending '" + std::string(format) + "' (use " +
                                    streaming + ")");
    if (!type->streams)
        throw TargetError("--format: " + std::string(type->ending) +
                          " cannot go to standard output; use " + streaming);
    // As compressors refuse to: bytes no one can read, and that may set the
    // terminal's modes.  A page or digest lines are text.
    const bool binary = type->kind != TargetKind::Html && type->kind != TargetKind::Digest;
    if (binary && ::isatty(STDOUT_FILENO))
        throw TargetError("standard output is a terminal; a " + std::string(type->ending) +
                          " recording is not written to one (send it to a file or a pipe)");
    return *type;
}

const TargetType& target_type(const std::filesystem::path& target, const std::string& format) {
    if (target.empty()) throw TargetError("the recording target is empty");
    // Tested before the format is refused below, since only "-" may carry one.
    if (target == "-") return streamed_type(format);
    if (!format.empty())
        throw TargetError("--format applies to standard output (-); " + target.string() +
                          " is written as its ending says");
    // The folder test goes first, so an existing directory called "run.gif" gets a folder
    // recording, not a GIF.
    const TargetType* type =
        names_folder(target) ? find_target_type("/") : find_target_type(lower_ending(target));
    if (!type)
        throw TargetError("cannot record to " + target.string() + ": unknown ending '" +
                          target.extension().string() + "' (use " + target_endings() + ")");
    return *type;
}

}  // namespace

const TargetType& check_target(const std::filesystem::path& target, const SinkOptions& options) {
    const TargetType& type = target_type(target, options.format);
    // A FIFO or device is written front to back, as standard output is.
    if (!type.streams && target != "-" && written_in_place(target))
        throw TargetError("cannot record to " + target.string() + ": a FIFO or device takes only " +
                          target_endings(true) + ", not " + std::string(type.ending));
    if (options.scale && !type.scales)
        throw TargetError("--scale applies to PNG, APNG and GIF recordings, not " +
                          target.string());
    return type;
}

std::unique_ptr<FrameSink> make_sink(const std::filesystem::path& target,
                                     const SinkOptions& options) {
    const TargetType& type = check_target(target, options);
    const int scale = options.scale ? options.scale : type.default_scale;
    switch (type.kind) {
        case TargetKind::Folder:
            return std::make_unique<PngFolderSink>(target, scale);
        case TargetKind::LastPng:
            return std::make_unique<LastPngSink>(target, scale);
        case TargetKind::Gif:
            return std::make_unique<GifSink>(target, scale);
        case TargetKind::Apng:
            return std::make_unique<ApngSink>(target, scale);
        case TargetKind::Html:
            return std::make_unique<HtmlSink>(target);
        case TargetKind::Video:
            return make_video_sink(target, type);
        case TargetKind::Digest:
            break;
    }
    return std::make_unique<DigestSink>(target);
}

}  // namespace vga
