// Records what an adapter shows from now on, whoever drives it: a program
// started on its own, one shown in the monitor, one run elsewhere.
#pragma once

#include <cstdint>
#include <functional>

#include "adapter/adapter_file.h"
#include "adapter/frame_stream.h"
#include "frontends/recorder/frame_sink.h"
#include "lib/process/signal_scope.h"

namespace vga {

struct RecordOptions {
    std::uint64_t frames = 0;  // stop after this many; 0: until a signal stops it
    // Called after each frame reaches the sink (frames so far); for progress.
    std::function<void(std::uint64_t)> on_frame;
    // Asked while no frame comes; false ends the recording as a signal does.
    std::function<bool()> still_wanted;
};

// The recording stopped taking frames and the show went on without it:
// the sink was finished with the `frames` taken before.
class RecordingCutShort : public ShowLost {
  public:
    RecordingCutShort(std::uint64_t frames, std::uint64_t lost_from);
    std::uint64_t frames() const { return frames_; }

  private:
    std::uint64_t frames_;
};

// Hands every frame to `sink` until `options.frames` are taken or `stop`
// took a signal, then finishes the sink and returns the frames recorded.
// Throws AdapterError when another recorder holds the adapter, the sink's
// error when it fails (the output is then not finished), and
// RecordingCutShort (the output finished) when the show went on without it.
std::uint64_t record_adapter(AdapterFile& adapter, FrameSink& sink, const SignalScope& stop,
                             const RecordOptions& options);

}  // namespace vga
