// Frames out of a running adapter.  The driver publishes one frame per
// retrace into a ring in the shared state; readers take them from there.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>

#include "adapter/adapter_file.h"
#include "adapter/frame.h"

namespace vga {

// The display as it stands right now; `number` is the retraces so far.
Frame snapshot(const SharedState& state);

// Retraces (frames) so far.
std::uint64_t frame_count(const SharedState& state);

class FrameReader {
  public:
    enum class Mode {
        EveryFrame,  // the recorder: holds the driver back rather than lose a frame
        Follow,      // the monitor: never holds the driver back, skips what it missed
    };
    // Starts after the frames already shown.  EveryFrame takes the recorder
    // role and throws AdapterError when another recorder holds it.
    FrameReader(AdapterFile& file, Mode mode);
    ~FrameReader();
    FrameReader(const FrameReader&) = delete;
    FrameReader& operator=(const FrameReader&) = delete;

    // The next frame, waiting (asleep) up to `timeout`; nullopt if none came.
    // With `stop`, the wait also ends as soon as *stop is true: whoever sets
    // it bumps and wakes the frame signal after.
    std::optional<Frame> next(std::chrono::milliseconds timeout,
                              const std::atomic<bool>* stop = nullptr);

  private:
    // Goes on after frame `newest`, telling the driver so.
    void resynchronise(std::uint64_t newest);
    AdapterFile& file_;
    Mode mode_;
    std::uint64_t last_ = 0;
};

}  // namespace vga
