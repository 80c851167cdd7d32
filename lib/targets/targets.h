// The recording targets, one row an ending: what each writes, whether it
// takes --scale and whether it can go to standard output, and for a video
// its encoder, muxer and their settings.  Every list of targets (the
// recorders' choice, the messages, the help texts, the manual page) and
// every video file is made from this table.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace vga {

enum class TargetKind { Folder, LastPng, Gif, Apng, Html, Video, Digest };

// An option as libavcodec or libavformat names it ("crf", "18").
struct VideoOption {
    std::string_view name;
    std::string_view value;
};

// How a video ending is made, in libavcodec's and libavformat's names.  An
// archive format keeps 320x200 losslessly, marked 4:3, coded a group of
// pictures at a time on several encoders; a shared format is scaled with
// sharp pixels to width x height and converted with the BT.709 matrix at
// limited range, on one encoder with threads of its own.
struct VideoFormat {
    std::string_view codec_name;  // as people name it: "H.264"
    std::string_view codec;       // the encoder: "libx264"
    std::string_view container;   // as people name it: "MP4"
    std::string_view muxer;       // "mp4"
    std::string_view pixels;      // the encoder's pixel format: "yuv420p"
    bool archive;
    int width, height;
    std::span<const VideoOption> encoder_options;
    std::span<const VideoOption> muxer_options;
    // The muxer keeps time in units of the frame rate (video_track_timescale),
    // so that every frame's time is exact.
    bool frame_timescale = false;
};

struct TargetType {
    TargetKind kind;
    std::string_view ending;   // ".gif"; "/" for a folder
    std::string_view shown;    // as help names it: "FILE.gif"
    std::string_view summary;  // a few words for --help (a video's are made from its format)
    std::string_view manual;   // the manual page's paragraph, scdoc (the same)
    bool scales;               // takes --scale
    bool streams;              // written front to back, so standard output can take it
    int default_scale = 0;     // the scale without --scale (0: 320x200 with aspect metadata)
    const VideoFormat* video = nullptr;  // for a video ending
};

// In the order every list shows them.
std::span<const TargetType> target_types();

// The row for `ending` (".gif", any case; "gif" too), or none.
const TargetType* find_target_type(std::string_view ending);

// "a folder/, .png, .gif, ... or .txt"; with `streaming_only`, the endings
// standard output takes.
std::string target_endings(bool streaming_only = false);

// The row's few words for --help, and its paragraph for the manual page.
std::string target_summary(const TargetType& type);
std::string target_manual(const TargetType& type);

// The help texts' list of targets, one indented line a row.
std::string target_help();

}  // namespace vga
