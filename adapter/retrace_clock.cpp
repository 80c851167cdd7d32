#include "adapter/retrace_clock.h"

#include <time.h>

#include "adapter/bios_data.h"
#include "adapter/frame_ring.h"
#include "adapter/shared_state.h"

namespace vga {
namespace {

constexpr std::uint8_t kStatusRetrace = 0x09;  // bit 3 retrace, bit 0 not drawing
constexpr std::uint8_t kStatusDrawing = 0x00;

// Holds a paced retrace back to one frame time after the last; a program
// that ran late gets its retrace at once and the pace restarts from there,
// as it does from a stored time in the future (left by an earlier boot).
void pace(SharedState& s) {
    const std::int64_t now = monotonic_ns();
    const std::int64_t last = s.last_retrace_ns;
    std::int64_t due = now;
    // Compared so that no stored value, however far off, overflows.
    if (last <= now && last >= now - 2 * kFrameNs) {
        due = last + kFrameNs;
        if (now < due) sleep_until(due);
    }
    s.last_retrace_ns = due;
}

std::uint8_t sequenced_status(AdapterFile& file, bool paced) {
    SharedState& s = file.state();
    if (s.status_phase == 0) {
        s.status_phase = 1;
        return kStatusDrawing;
    }
    s.status_phase = 0;
    if (paced) pace(s);
    publish_frame(file);
    bios_retrace(s);
    return kStatusRetrace;
}

// The live clock: retrace k spans [epoch + k * frame, + retrace).  A read in
// the display period that follows another such read is a poll, so it sleeps
// until the next retrace begins and reports that retrace, however late the
// wake-up: a real card polled that whole time would have shown it.
std::uint8_t live_status(AdapterFile& file) {
    SharedState& s = file.state();
    const std::int64_t now = monotonic_ns();
    // An origin never set, in the future or before this boot began.
    if (s.live_epoch_ns <= 0 || s.live_epoch_ns > now) {
        // A clock that starts now starts just after a retrace, one nobody saw.
        s.live_epoch_ns = now - kRetraceNs;
        s.live_last_retrace = 0;
    }
    const std::int64_t since = now - s.live_epoch_ns;
    std::int64_t retrace = since / kFrameNs;
    if (since % kFrameNs >= kRetraceNs) {
        if (s.status_phase == 0) {
            s.status_phase = 1;
            return kStatusDrawing;
        }
        ++retrace;
        sleep_until(s.live_epoch_ns + retrace * kFrameNs);
    }
    s.status_phase = 0;
    if (retrace != s.live_last_retrace) {
        s.live_last_retrace = retrace;
        publish_frame(file);
        bios_retrace(s);
    }
    return kStatusRetrace;
}

}  // namespace

std::int64_t monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void clock_attach(AdapterFile& file) {
    SharedState& s = file.state();
    s.status_phase = 0;
    if (s.clock == static_cast<std::uint8_t>(Clock::Paced)) {
        const std::int64_t now = monotonic_ns();
        if (s.last_retrace_ns < now - kFrameNs || s.last_retrace_ns > now) s.last_retrace_ns = now;
    }
}

std::uint8_t read_input_status(AdapterFile& file) {
    switch (static_cast<Clock>(file.state().clock)) {
        case Clock::Virtual:
            return sequenced_status(file, false);
        case Clock::Paced:
            return sequenced_status(file, true);
        case Clock::Live:
            return live_status(file);
    }
    return sequenced_status(file, false);
}

}  // namespace vga
