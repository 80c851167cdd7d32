// Frames out of a running adapter.  The driver publishes one frame per
// retrace into a ring in the shared state; readers take them from there.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>

#include "adapter/adapter_file.h"
#include "adapter/frame.h"

namespace vga {

// The display as it stands right now; `number` is the retraces so far.
Frame snapshot(const SharedState& state);

// Retraces (frames) so far.
std::uint64_t frame_count(const SharedState& state);

// How long the driver waits, the ring full, for a recorder that takes no
// frame before it goes on without it.
inline constexpr std::chrono::seconds kRecorderPatience{2};

class FrameReader {
  public:
    enum class Mode {
        EveryFrame,  // the recorder: holds the driver back rather than lose a
                     // frame, unless it takes none for kRecorderPatience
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
    // Once next() has found that the driver went on without this recorder:
    // the first frame it did not take.  No frame comes after that.
    std::optional<std::uint64_t> lost_from() const { return lost_from_; }

  private:
    // Goes on after frame `newest`, telling the driver so.
    void resynchronise(std::uint64_t newest);
    AdapterFile& file_;
    Mode mode_;
    std::uint64_t last_ = 0;
    std::optional<std::uint64_t> lost_from_;
};

// The show went on without a recorder from frame `number` on (the adapter's
// count): what it recorded ends before.
class ShowLost : public std::runtime_error {
  public:
    explicit ShowLost(std::uint64_t number);
    std::uint64_t number() const { return number_; }

  private:
    std::uint64_t number_;
};

}  // namespace vga
