// A recording of what a display shows, on any platform: frames in, in
// order, to a set of sinks, ending with the display as the program left it
// when that differs from its last frame.  `record_run` and the live page's
// host both record through it.  A frame that shows what the one before
// showed reaches each sink as a repeat, which a sink can take for nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "adapter/frame.h"

namespace vga {

class FrameSink {
  public:
    virtual ~FrameSink() = default;
    // The command being recorded, before its first frame, for sinks that
    // show it; a sink that does not need it ignores it.
    virtual void set_command(const std::vector<std::string>& /*argv*/) {}
    virtual void add(const Frame& frame) = 0;
    // `frame` shows what the frame before it showed (Frame::operator==);
    // never the first.
    virtual void repeat(const Frame& frame) { add(frame); }
    // Completes the output; after an exception from add() it is not called.
    virtual void finish() = 0;
    // Once finished: how many pictures the output holds, when that is not
    // one a frame (a GIF merges frames, a .png keeps the last).
    virtual std::optional<std::uint64_t> images() const { return std::nullopt; }
    // The hidden file it writes until finished, if any: for a watchdog to
    // remove should this process be killed before it can.
    virtual std::filesystem::path partial_file() const { return {}; }
};

class Recording {
  public:
    // `display`: what the display showed before the first frame.
    Recording(std::vector<FrameSink*> sinks, const Frame& display);

    void set_command(const std::vector<std::string>& argv);
    void add(const Frame& frame);
    // The frame a recording ending now adds: `display` (the display as it
    // stands) when it differs from the last frame shown, else none.
    std::optional<Frame> ending(const Frame& display) const;
    // Finishes every sink (after the ending, when there is one, is added).
    void finish();

    std::uint64_t frames() const { return frames_; }
    const Frame& shown() const { return shown_; }  // the last frame, or the display before any

  private:
    std::vector<FrameSink*> sinks_;
    Frame shown_;
    std::uint64_t frames_ = 0;
};

}  // namespace vga
