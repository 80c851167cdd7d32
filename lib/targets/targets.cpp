#include "lib/targets/targets.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace vga {

namespace {

using enum TargetKind;

// clang-format off
constexpr std::array<TargetType, 9> kTargets{{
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
    {Html, ".html", "FILE.html", "a web page that replays the recording",
     "A web page that replays the recording in a browser, its player and its data "
     "in the one file.",
     false, true},
    {Video, ".mp4", "FILE.mp4", "H.264 video, 1600x1200",
     "H.264 (libx264), 1600x1200 with 5x6 sharp pixels, 70.086 fps, "
     "converted with the BT.709 matrix at limited range and tagged so.",
     false, false},
    {Video, ".webm", "FILE.webm", "VP9 video, 1600x1200",
     "VP9 (libvpx), made as *.mp4* is.",
     false, true},
    {Video, ".mkv", "FILE.mkv", "lossless FFV1 video, 320x200",
     "Lossless FFV1 at 320x200, marked 4:3.",
     false, true},
    {Video, ".avi", "FILE.avi", "lossless UtVideo video, 320x200",
     "Lossless UtVideo at 320x200, marked 4:3.",
     false, false},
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

std::string target_help() {
    std::string help;
    for (const TargetType& type : kTargets) {
        std::string line = "    " + std::string(type.shown);
        line.resize(15, ' ');
        line += type.summary;
        if (type.scales) line += "; --scale";
        if (type.streams) line += type.scales ? ", streams" : "; streams";
        help += line + "\n";
    }
    return help;
}

}  // namespace vga
