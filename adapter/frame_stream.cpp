#include "adapter/frame_stream.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "adapter/frame_ring.h"
#include "adapter/futex.h"
#include "adapter/shared_state.h"

namespace vga {
namespace {

using namespace std::chrono_literals;

// Text mode reaches DAC entries 0 to 63 only (the attribute controller's
// 6-bit palette); the rest stay out of what the screen shows.
constexpr std::size_t kTextDacBytes = 64 * 3;

void capture(const SharedState& s, Frame& f) {
    f.mode = s.mode;
    f.pel_mask = s.pel_mask;
    const std::size_t shown = s.mode == kModeText ? kTextDacBytes : kDacBytes;
    std::memcpy(f.dac.data(), s.dac, shown);
    std::fill(f.dac.begin() + static_cast<std::ptrdiff_t>(shown), f.dac.end(), 0);
    std::memcpy(f.pixels.data(), s.memory, kPixelBytes);
    std::memcpy(f.text.data(), text_cells(s), sizeof f.text);
}

// Whether publishing frame `number` would overwrite one the recorder has
// not taken yet.
bool ring_full(const SharedState& s, std::uint64_t number) {
    const std::uint64_t taken = s.consumed.load();
    return ring_position_possible(number - 1, taken) &&
           number - taken > static_cast<std::uint64_t>(kRingSlots);
}

// recorder_active: 0 none, 1 a recorder the driver waits for, 2 one it
// let go (it took no frame for kRecorderPatience with the ring full).
constexpr std::uint32_t kRecorderWaitedFor = 1;
constexpr std::uint32_t kRecorderLetGo = 2;

void wait_for_recorder(AdapterFile& file, std::uint64_t number) {
    SharedState& s = file.state();
    std::optional<std::chrono::steady_clock::time_point> deadline;  // read once it must wait
    while (s.recorder_active.load() == kRecorderWaitedFor && ring_full(s, number)) {
        const std::uint32_t signal = s.consumed_signal.load();
        if (!ring_full(s, number)) break;
        const auto now = std::chrono::steady_clock::now();
        if (!deadline) deadline = now + kRecorderPatience;
        const auto left = *deadline - now;
        if (left <= 0ns) {
            // Stopped (Ctrl-Z, SIGSTOP) or stuck: the show goes on without it.
            std::uint32_t waited_for = kRecorderWaitedFor;
            s.recorder_active.compare_exchange_strong(waited_for, kRecorderLetGo);
            break;
        }
        futex_wait(s.consumed_signal, signal, std::min<std::chrono::nanoseconds>(left, 100ms));
        if (!file.lock_held(Role::Recorder)) s.recorder_active.store(0);  // it died
    }
}

}  // namespace

Frame snapshot(const SharedState& s) {
    Frame f;
    f.number = s.retraces.load();
    capture(s, f);
    return f;
}

std::uint64_t frame_count(const SharedState& s) { return s.retraces.load(); }

void publish_frame(AdapterFile& file) {
    SharedState& s = file.state();
    const std::uint64_t number = s.retraces.load() + 1;
    wait_for_recorder(file, number);
    RingSlot& slot = s.ring[number % kRingSlots];
    slot.seq.store(2 * number - 1);
    slot.frame.number = number;
    capture(s, slot.frame);
    slot.seq.store(2 * number);
    s.retraces.store(number);
    s.frame_signal.fetch_add(1);
    futex_wake_all(s.frame_signal);
}

ShowLost::ShowLost(std::uint64_t number)
    : std::runtime_error("the show went on without the recording from frame " +
                         std::to_string(number) + ": it took no frame for " +
                         std::to_string(kRecorderPatience.count()) +
                         " seconds (stopped?); the recording is finished with the frames before"),
      number_(number) {}

FrameReader::FrameReader(AdapterFile& file, Mode mode) : file_(file), mode_(mode) {
    SharedState& s = file_.state();
    if (mode_ == Mode::EveryFrame) {
        if (!file_.try_lock(Role::Recorder))
            throw AdapterError(file_.path().string() + ": another recorder is attached");
        s.consumed.store(s.retraces.load());
        s.recorder_active.store(kRecorderWaitedFor);
    }
    last_ = s.retraces.load();
}

FrameReader::~FrameReader() {
    if (mode_ != Mode::EveryFrame) return;
    SharedState& s = file_.state();
    s.recorder_active.store(0);
    s.consumed_signal.fetch_add(1);
    futex_wake_all(s.consumed_signal);
    file_.unlock(Role::Recorder);
}

void FrameReader::resynchronise(std::uint64_t newest) {
    last_ = newest;
    if (mode_ != Mode::EveryFrame) return;
    SharedState& s = file_.state();
    s.consumed.store(newest);
    s.consumed_signal.fetch_add(1);
    futex_wake_all(s.consumed_signal);
}

std::optional<Frame> FrameReader::next(std::chrono::milliseconds timeout,
                                       const std::atomic<bool>* stop) {
    SharedState& s = file_.state();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        file_.check_intact();
        if (lost_from_) return std::nullopt;
        if (mode_ == Mode::EveryFrame && s.recorder_active.load() == kRecorderLetGo) {
            // The frames after the last one taken are overwritten first.
            lost_from_ = last_ + 1;
            return std::nullopt;
        }
        const std::uint32_t signal = s.frame_signal.load();
        const std::uint64_t newest = s.retraces.load();
        // Behind the frames already taken (the adapter was reset under us),
        // or more frames ahead than the driver publishes without us: go on
        // from the newest.
        if (!ring_position_possible(newest, last_) &&
            (mode_ == Mode::EveryFrame || newest < last_)) {
            resynchronise(newest);
            continue;
        }
        if (newest > last_) {
            std::uint64_t wanted = last_ + 1;
            // A follower that fell a ring behind skips to the newest frames.
            if (mode_ == Mode::Follow &&
                newest - wanted >= static_cast<std::uint64_t>(kRingSlots) - 2)
                wanted = newest;
            const RingSlot& slot = s.ring[wanted % kRingSlots];
            const std::uint64_t before = slot.seq.load();
            // Made in place and returned as it is: a frame is 70 KB, and
            // every copy of it is on the recorder's path.
            std::optional<Frame> frame(slot.frame);
            std::atomic_thread_fence(std::memory_order_acquire);
            if (before == 2 * wanted && slot.seq.load() == before) {
                last_ = wanted;
                if (mode_ == Mode::EveryFrame) {
                    s.consumed.store(wanted);
                    s.consumed_signal.fetch_add(1);
                    futex_wake_all(s.consumed_signal);
                }
                return frame;
            }
            if (s.retraces.load() == newest) {
                // The counter names a frame its slot does not hold, and no
                // newer frame came to explain it: wait for the next one.
                resynchronise(newest);
            } else {
                last_ = newest - 1;  // overwritten while read: start again nearer
                continue;
            }
        }
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= 0ns || (stop && stop->load())) return std::nullopt;
        futex_wait(s.frame_signal, signal, std::min<std::chrono::nanoseconds>(left, 100ms));
    }
}

}  // namespace vga
