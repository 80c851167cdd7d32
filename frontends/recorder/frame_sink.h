// Where recorded frames go: `make_sink` picks a sink (recording.h) by the
// target's ending, from the table of target types.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "frontends/recorder/recording.h"
#include "lib/targets/targets.h"

namespace vga {

// A target no recording can go to (empty, or an ending none writes): a
// mistake on the command line rather than a failure.
class TargetError : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

struct SinkOptions {
    // PNG, APNG and GIF captures at 4:3, scale x 320x240 with sharp pixels;
    // 0: the target row's default (320x200 with pixel-aspect metadata, or
    // an APNG's 640x480).
    int scale = 0;
    // The ending whose format "-" (standard output) is written in: "gif" or
    // ".gif"; one whose type streams.
    std::string format;
};

// What `target` names: "-" is standard output in `options.format`; an
// existing folder or a name ending in '/' is a folder; otherwise its
// ending, in any case.  Throws TargetError for a target of no type, a
// format for another target than "-", a FIFO or device for a type that
// does not stream, or a scale for a type that takes none.
const TargetType& check_target(const std::filesystem::path& target, const SinkOptions& options);

// Throws TargetError as check_target does, std::runtime_error naming the
// target when it cannot be written.
std::unique_ptr<FrameSink> make_sink(const std::filesystem::path& target,
                                     const SinkOptions& options = {});

}  // namespace vga
