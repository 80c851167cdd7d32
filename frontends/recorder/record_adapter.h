// Records what an adapter shows from now on, whoever drives it: a program
// started on its own, one shown in the monitor, one run elsewhere.
#pragma once

#include <cstdint>
#include <functional>

#include "adapter/adapter_file.h"
#include "frontends/recorder/frame_sink.h"
#include "lib/process/signal_scope.h"

namespace vga {

struct RecordOptions {
    std::uint64_t frames = 0;  // stop after this many; 0: until a signal stops it
    // Called after each frame reaches the sink (frames so far); for progress.
    std::function<void(std::uint64_t)> on_frame;
};

// Hands every frame to `sink` until `options.frames` are taken or `stop`
// took a signal, then finishes the sink and returns the frames recorded.
// Throws AdapterError when another recorder holds the adapter, and the
// sink's error when it fails (the output is then not finished).
std::uint64_t record_adapter(AdapterFile& adapter, FrameSink& sink, const SignalScope& stop,
                             const RecordOptions& options);

}  // namespace vga
