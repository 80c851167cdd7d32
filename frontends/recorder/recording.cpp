#include "frontends/recorder/recording.h"

namespace vga {

Recording::Recording(std::vector<FrameSink*> sinks, const Frame& display)
    : sinks_(std::move(sinks)), shown_(display) {}

void Recording::set_command(const std::vector<std::string>& argv) {
    for (FrameSink* sink : sinks_) sink->set_command(argv);
}

void Recording::add(const Frame& frame) {
    const bool repeated = frames_ > 0 && frame == shown_;
    for (FrameSink* sink : sinks_) {
        if (repeated)
            sink->repeat(frame);
        else
            sink->add(frame);
    }
    if (repeated)
        shown_.number = frame.number;
    else
        shown_ = frame;
    ++frames_;
}

std::optional<Frame> Recording::ending(const Frame& display) const {
    if (display == shown_) return std::nullopt;
    return display;
}

void Recording::finish() {
    for (FrameSink* sink : sinks_) sink->finish();
}

}  // namespace vga
