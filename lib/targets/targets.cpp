#include "lib/targets/targets.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <vector>

#include "adapter/frame.h"
#include "adapter/retrace_rate.h"

namespace vga {

namespace {

using enum TargetKind;

// Settings for speed at sharp pixels.  H.264: x264's fastest preset, which
// also leaves out the deblocking filter that would soften the pixels' edges,
// with CABAC back for a third smaller files; four threads keep its frames in
// flight, and so its memory, small.  VP9: the real-time mode at its fastest,
// rows and tile columns in parallel, holding no frames back (a third less
// memory, the same pictures).  FFV1 (level 3 in 16 slices) and UtVideo: one
// thread an encoder, as many encoders side by side as the recorder runs.
constexpr VideoOption kH264[]{
    {"preset", "ultrafast"}, {"x264-params", "cabac=1"}, {"crf", "18"}, {"threads", "4"}};
constexpr VideoOption kMp4[]{{"movflags", "+faststart"}};
constexpr VideoOption kVp9[]{{"crf", "30"},
                             {"b", "0"},
                             {"deadline", "realtime"},
                             {"cpu-used", "8"},
                             {"row-mt", "1"},
                             {"tile-columns", "2"},
                             {"threads", "4"},
                             {"lag-in-frames", "0"}};
constexpr VideoOption kFfv1[]{{"level", "3"}, {"slices", "16"}, {"threads", "1"}};
constexpr VideoOption kUtVideo[]{{"threads", "1"}};

constexpr VideoFormat kMp4Video{"H.264", "libx264", "MP4", "mp4", "yuv420p", false,
                                1600,    1200,      kH264, kMp4,  true};
constexpr VideoFormat kWebmVideo{"VP9", "libvpx-vp9", "WebM", "webm", "yuv420p",
                                 false, 1600,         1200,   kVp9,   {}};
constexpr VideoFormat kMkvVideo{"FFV1", "ffv1", "Matroska", "matroska", "bgr0",
                                true,   320,    200,        kFfv1,      {}};
constexpr VideoFormat kAviVideo{"UtVideo", "utvideo", "AVI", "avi",    "gbrp",
                                true,      320,       200,   kUtVideo, {}};

// clang-format off
constexpr std::array<TargetType, 10> kTargets{{
    {Folder, "/", "DIR/", "numbered PNGs, one a frame (an existing folder needs no /)",
     "Every frame as _DIR_/000001.png, 000002.png, ...: 320x200 paletted PNGs with "
     "6:5 pixel-aspect metadata. An existing folder is one with or without the /; "
     "frames a longer earlier recording left past the last one are removed.",
     true, false},
    {LastPng, ".png", "FILE.png", "the last frame",
     "The last frame, written when the recording ends.",
     true, true},
    {Gif, ".gif", "FILE.gif", "every frame with its own palette, on a 2 cs grid",
     "Every frame with its own palette, on GIF's 2-centisecond grid: the frames "
     "that begin in a slot already shown are left out, and a picture that stays "
     "lengthens its image.",
     true, true},
    {Apng, ".apng", "FILE.apng", "every frame at 70.086 Hz, 640x480 full colour",
     "Every frame as an animated PNG in full colour, each shown 14 or 15 ms so that "
     "the frames keep to 70.086 a second in players that count whole milliseconds. "
     "Its pictures are those of a folder recorded with the same *--scale* (2, "
     "640x480, without one); after the first, a frame stores only what changed.",
     true, false, 2},
    {Html, ".html", "FILE.html", "a web page that replays the recording",
     "A web page that replays the recording in a browser, its player and its data "
     "in the one file.",
     false, true},
    {Video, ".mp4", "FILE.mp4", "", "", false, false, 0, &kMp4Video},
    {Video, ".webm", "FILE.webm", "", "", false, true, 0, &kWebmVideo},
    {Video, ".mkv", "FILE.mkv", "", "", false, true, 0, &kMkvVideo},
    {Video, ".avi", "FILE.avi", "", "", false, false, 0, &kAviVideo},
    {Digest, ".txt", "FILE.txt", "a digest line a frame",
     "One line a frame: number, mode, SHA-256 of the palette and of the pixels.",
     false, true},
}};
// clang-format on

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

std::span<const TargetType> target_types() { return kTargets; }

const TargetType* find_target_type(std::string_view ending) {
    std::string wanted = lower(ending);
    if (!wanted.empty() && wanted[0] != '.' && wanted != "/") wanted.insert(0, ".");
    for (const TargetType& type : kTargets)
        if (type.ending == wanted) return &type;
    return nullptr;
}

std::string target_endings(bool streaming_only) {
    std::vector<std::string> names;
    for (const TargetType& type : kTargets)
        if (!streaming_only || type.streams)
            names.push_back(type.kind == Folder ? "a folder/" : std::string(type.ending));
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return list;
}

std::string target_summary(const TargetType& type) {
    const VideoFormat* v = type.video;
    if (!v) return std::string(type.summary);
    return (v->archive ? "lossless " : "") + std::string(v->codec_name) + " video, " +
           std::to_string(v->width) + "x" + std::to_string(v->height);
}

std::string target_manual(const TargetType& type) {
    const VideoFormat* v = type.video;
    if (!v) return std::string(type.manual);
    const std::string codec = std::string(v->codec_name) + " (" + std::string(v->codec) + ") in " +
                              std::string(v->container) + ", ";
    const std::string size = std::to_string(v->width) + "x" + std::to_string(v->height);
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.3f fps", kRefreshHz);
    if (v->archive) return "Lossless " + codec + size + " marked 4:3, " + std::string(rate) + ".";
    return codec + size + " with " + std::to_string(v->width / kWidth) + "x" +
           std::to_string(v->height / kHeight) + " sharp pixels, " + std::string(rate) +
           ", converted with the BT.709 matrix at limited range and tagged so.";
}

std::string target_help() {
    std::string help;
    for (const TargetType& type : kTargets) {
        std::string line = "    " + std::string(type.shown);
        line.resize(15, ' ');
        line += target_summary(type);
        if (type.scales) line += "; --scale";
        if (type.streams) line += type.scales ? ", streams" : "; streams";
        help += line + "\n";
    }
    return help;
}

}  // namespace vga
