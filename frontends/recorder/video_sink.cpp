#include "video_sink.h"

#include <array>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "output_file.h"

namespace vga {
namespace {

struct VideoFormat {
    std::string_view ending;
    const char* muxer;                      // named when the output has no ending to say it
    VideoPixels::Kind pixels;               // what goes down the pipe
    std::vector<std::string> encoder_args;  // between the input and the target
};

// 5x6 nearest-neighbour: 320x200 becomes 1600x1200, square pixels at 4:3.
// The conversion to YUV uses the BT.709 matrix at limited range, the one the
// file is tagged with, so that players turn it back into the same colours.
// (Scaled here rather than before the pipe: the pipe would carry 15 times
// the bytes, slower than ffmpeg's scaling.)
const char* const kSharpScale =
    "scale=1600:1200:flags=neighbor:out_color_matrix=bt709:out_range=tv,format=yuv420p";
std::vector<std::string> sharp_video(std::initializer_list<std::string> codec) {
    std::vector<std::string> args{
        "-vf",   kSharpScale,  "-colorspace", "bt709",        "-color_primaries",
        "bt709", "-color_trc", "bt709",       "-color_range", "tv"};
    args.insert(args.end(), codec);
    return args;
}

// Settings for speed at sharp pixels.  H.264: x264's fastest preset, which
// also leaves out the deblocking filter that would soften the pixels' edges,
// with CABAC back for a third smaller files; four threads keep its frames in
// flight, and so its memory, small.  VP9: the real-time mode at its fastest,
// rows and tile columns in parallel, holding no frames back (a third less
// memory, the same pictures).  FFV1 and UtVideo: slices (FFV1) or
// frames (UtVideo) coded in parallel.
const std::array<VideoFormat, 4>& formats() {
    using enum VideoPixels::Kind;
    static const std::array<VideoFormat, 4> table{{
        {".mp4", "mp4", rgb24,
         sharp_video({"-c:v", "libx264", "-preset", "ultrafast", "-x264-params", "cabac=1", "-crf",
                      "18", "-threads", "4", "-video_track_timescale", "70086", "-movflags",
                      "+faststart"})},
        {".webm", "webm", rgb24,
         sharp_video({"-c:v", "libvpx-vp9", "-crf", "30", "-b:v", "0", "-deadline", "realtime",
                      "-cpu-used", "8", "-row-mt", "1", "-tile-columns", "2", "-threads", "4",
                      "-lag-in-frames", "0"})},
        {".mkv",
         "matroska",
         bgr0,
         {"-c:v", "ffv1", "-level", "3", "-slices", "16", "-threads", "8", "-thread_type", "slice",
          "-aspect", "4:3"}},
        {".avi", "avi", gbrp, {"-c:v", "utvideo", "-threads", "4", "-aspect", "4:3"}},
    }};
    return table;
}

const VideoFormat* format_for(std::string_view ending) {
    for (const VideoFormat& format : formats())
        if (format.ending == ending) return &format;
    return nullptr;
}

}  // namespace

VideoSink::VideoSink(const std::filesystem::path& target, std::string_view ending)
    : target_(target), out_(target) {
    const VideoFormat* format = format_for(ending);
    if (!format) throw std::invalid_argument(target.string() + ": not a video ending");
    pixels_.emplace(format->pixels);
    std::vector<std::string> argv{"ffmpeg",     "-hide_banner", "-loglevel", "error",
                                  "-nostdin",   "-y",           "-f",        "rawvideo",
                                  "-framerate", "70086/1000"};
    argv.insert(argv.end(), {"-pixel_format", pixels_->pixel_format(), "-video_size", "320x200",
                             "-i", "pipe:0"});
    argv.insert(argv.end(), format->encoder_args.begin(), format->encoder_args.end());
    // "file:" keeps ffmpeg from reading a target such as "-x.mp4" as an
    // option or "name:x.mp4" as a protocol.
    if (out_.writing_path() == "-")
        argv.insert(argv.end(), {"-f", format->muxer, "pipe:1"});
    else
        argv.push_back("file:" + std::filesystem::absolute(out_.writing_path()).string());
    try {
        ffmpeg_ = std::make_unique<PipedProcess>(argv);
    } catch (const ProgramMissing& missing) {
        throw std::runtime_error("cannot record " + target.string() + ": " + missing.what());
    }
}

// The frame goes to the sink's one thread, which turns it into the pipe's
// pixels and feeds ffmpeg, frames in order, while the show goes on.
void VideoSink::add(const Frame& frame) {
    fed_.push([this, image = render(frame)] { feed(image); }, [] {});
}

void VideoSink::feed(const IndexedImage& image) {
    try {
        ffmpeg_->write(pixels_->pack(image));
    } catch (const std::runtime_error&) {
        fail("ffmpeg stopped");
    }
}

void VideoSink::finish() {
    fed_.drain([] {});
    if (ffmpeg_->finish() != 0) fail("ffmpeg failed");
    // What ffmpeg said although it succeeded is passed on.
    if (!ffmpeg_->errors().empty()) std::fputs(ffmpeg_->errors().c_str(), stderr);
    out_.commit();
}

void VideoSink::fail(const std::string& what) {
    const int status = ffmpeg_->finish();
    std::string message = what + " (exit status " + std::to_string(status) + ")";
    std::string line = ffmpeg_->last_error_line();
    // ffmpeg names the file it wrote, the temporary one; the user knows the target.
    const std::string written = "file:" + std::filesystem::absolute(out_.writing_path()).string();
    if (const std::size_t at = line.find(written); at != std::string::npos)
        line.replace(at, written.size(), target_.string());
    if (!line.empty()) message += ": " + line;
    throw FileError(target_, message);
}

}  // namespace vga
