#include "frontends/recorder/record_adapter.h"

#include <chrono>

#include "adapter/frame_stream.h"
#include "frontends/recorder/recording.h"

namespace vga {

RecordingCutShort::RecordingCutShort(std::uint64_t frames, std::uint64_t lost_from)
    : ShowLost(lost_from), frames_(frames) {}

std::uint64_t record_adapter(AdapterFile& adapter, FrameSink& sink, const SignalScope& stop,
                             const RecordOptions& options) {
    FrameReader reader(adapter, FrameReader::Mode::EveryFrame);
    // Through a recording, so that a frame equal to the one before reaches
    // the sink as a repeat, as in every recording.
    Recording recording({&sink}, snapshot(adapter.state()));
    std::uint64_t frames = 0;
    while (!stop.came() && (options.frames == 0 || frames < options.frames)) {
        // A short wait, so that a signal ends the recording promptly.
        const auto frame = reader.next(std::chrono::milliseconds(50));
        if (reader.lost_from()) break;
        if (!frame && options.still_wanted && !options.still_wanted()) break;
        if (!frame) continue;
        recording.add(*frame);
        ++frames;
        if (options.on_frame) options.on_frame(frames);
    }
    recording.finish();
    if (const auto lost = reader.lost_from()) throw RecordingCutShort(frames, *lost);
    return frames;
}

}  // namespace vga
