#include "frontends/recorder/record_adapter.h"

#include <chrono>

#include "adapter/frame_stream.h"

namespace vga {

RecordingCutShort::RecordingCutShort(std::uint64_t frames, std::uint64_t lost_from)
    : ShowLost(lost_from), frames_(frames) {}

std::uint64_t record_adapter(AdapterFile& adapter, FrameSink& sink, const SignalScope& stop,
                             const RecordOptions& options) {
    FrameReader reader(adapter, FrameReader::Mode::EveryFrame);
    std::uint64_t frames = 0;
    while (!stop.came() && (options.frames == 0 || frames < options.frames)) {
        // A short wait, so that a signal ends the recording promptly.
        const auto frame = reader.next(std::chrono::milliseconds(50));
        if (reader.lost_from()) break;
        if (!frame && options.still_wanted && !options.still_wanted()) break;
        if (!frame) continue;
        sink.add(*frame);
        ++frames;
        if (options.on_frame) options.on_frame(frames);
    }
    sink.finish();
    if (const auto lost = reader.lost_from()) throw RecordingCutShort(frames, *lost);
    return frames;
}

}  // namespace vga
