#include "record_adapter.h"

#include <signal.h>

#include <chrono>

#include "frame_stream.h"

namespace vga {
namespace {

constexpr int kStopSignals[3] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t g_stop = 0;

void note_stop(int) { g_stop = 1; }

// While recording, the signals that ask a process to end only end the
// recording, which is then finished rather than lost.
class StopOnSignals {
  public:
    StopOnSignals() {
        g_stop = 0;
        struct sigaction action {};
        action.sa_handler = note_stop;
        sigemptyset(&action.sa_mask);
        for (int i = 0; i < 3; ++i) sigaction(kStopSignals[i], &action, &saved_[i]);
    }
    ~StopOnSignals() {
        for (int i = 0; i < 3; ++i) sigaction(kStopSignals[i], &saved_[i], nullptr);
    }
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;
    bool stopped() const { return g_stop != 0; }

  private:
    struct sigaction saved_[3] = {};
};

}  // namespace

std::uint64_t record_adapter(AdapterFile& adapter, FrameSink& sink, const RecordOptions& options) {
    FrameReader reader(adapter, FrameReader::Mode::EveryFrame);
    StopOnSignals signals;
    std::uint64_t frames = 0;
    while (!signals.stopped() && (options.frames == 0 || frames < options.frames)) {
        // A short wait, so that a signal ends the recording promptly.
        const auto frame = reader.next(std::chrono::milliseconds(50));
        if (!frame) continue;
        sink.add(*frame);
        ++frames;
        if (options.on_frame) options.on_frame(frames);
    }
    sink.finish();
    return frames;
}

}  // namespace vga
