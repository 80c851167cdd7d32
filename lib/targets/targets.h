// The recording targets, one row an ending: what each writes, whether it
// takes --scale and whether it can go to standard output.  Every list of
// targets (the recorders' choice, the messages, the help texts, the manual
// page) is made from this table.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace vga {

enum class TargetKind { Folder, LastPng, Gif, Html, Video, Digest };

struct TargetType {
    TargetKind kind;
    std::string_view ending;   // ".gif"; "/" for a folder
    std::string_view shown;    // as help names it: "FILE.gif"
    std::string_view summary;  // a few words for --help
    std::string_view manual;   // the manual page's paragraph (scdoc)
    bool scales;               // takes --scale
    bool streams;              // written front to back, so standard output can take it
};

// In the order every list shows them.
std::span<const TargetType> target_types();

// The row for `ending` (".gif", any case; "gif" too), or none.
const TargetType* find_target_type(std::string_view ending);

// "a folder/, .png, .gif, ... or .txt"; with `streaming_only`, the endings
// standard output takes.
std::string target_endings(bool streaming_only = false);

// The help texts' list of targets, one indented line a row.
std::string target_help();

}  // namespace vga
