// Where recorded frames go.  A sink takes every frame of a run in order and
// is finished once, after the last; `make_sink` picks one by the target's
// ending (a folder, a .png, and whatever encoders are linked in).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frame.h"

namespace vga {

class FrameSink {
  public:
    virtual ~FrameSink() = default;
    // The command being recorded, before its first frame, for sinks that
    // show it; a sink that does not need it ignores it.
    virtual void set_command(const std::vector<std::string>& /*argv*/) {}
    virtual void add(const Frame& frame) = 0;
    // Completes the output; after an exception from add() it is not called.
    virtual void finish() = 0;
};

// Throws std::runtime_error naming the target for an unknown ending or a
// target that cannot be written.
std::unique_ptr<FrameSink> make_sink(const std::filesystem::path& target);

}  // namespace vga
