#include "adapter/bios_data.h"

#include <cstring>

#include "adapter/adapter_file.h"
#include "adapter/keyboard.h"
#include "adapter/retrace_clock.h"
#include "adapter/retrace_rate.h"

namespace vga {
namespace {

// Ticks since the adapter's power-on: exact in retraces, so that a run on the
// virtual clock reads the same ticks at the same frames every time.
std::uint64_t ticks_now(const SharedState& s) {
    using Wide = unsigned __int128;
    if (static_cast<Clock>(s.clock) != Clock::Live)
        return static_cast<std::uint64_t>(Wide{s.retraces.load()} * kTimerHz * 1000 /
                                          (kTimerDivisor * kRetraceMilliHertz));
    const std::int64_t now = monotonic_ns();
    const std::int64_t since =
        s.live_epoch_ns > 0 && s.live_epoch_ns <= now ? now - s.live_epoch_ns : 0;
    return static_cast<std::uint64_t>(Wide(since) * kTimerHz / (kTimerDivisor * 1'000'000'000u));
}

}  // namespace

std::uint16_t bda_word(const SharedState& s, std::uint16_t offset) {
    return static_cast<std::uint16_t>(s.bios_data[offset] | s.bios_data[offset + 1] << 8);
}

void set_bda_word(SharedState& s, std::uint16_t offset, std::uint16_t value) {
    s.bios_data[offset] = static_cast<std::uint8_t>(value);
    s.bios_data[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint32_t bda_dword(const SharedState& s, std::uint16_t offset) {
    return bda_word(s, offset) | std::uint32_t{bda_word(s, offset + 2)} << 16;
}

void bios_data_power_on(SharedState& s) {
    std::memset(s.bios_data, 0, sizeof s.bios_data);
    set_bda_word(s, kBdaKeyHead, kBdaKeyBuffer);
    set_bda_word(s, kBdaKeyTail, kBdaKeyBuffer);
    set_bda_word(s, kBdaKeyStart, kBdaKeyBuffer);
    set_bda_word(s, kBdaKeyEnd, kBdaKeyBufferEnd);
}

void bios_data_mode_set(SharedState& s, std::uint8_t mode) {
    s.bios_data[kBdaVideoMode] = mode;
    set_bda_word(s, kBdaColumns, mode == kModeText ? kTextColumns : 40);
    s.bios_data[kBdaRows] = kTextRows - 1;
}

void update_ticks(SharedState& s) {
    const auto day_ticks = static_cast<std::uint32_t>(ticks_now(s) % kTicksPerDay);
    if (day_ticks < bda_dword(s, kBdaTicks)) s.bios_data[kBdaMidnight] = 1;
    set_bda_word(s, kBdaTicks, static_cast<std::uint16_t>(day_ticks));
    set_bda_word(s, kBdaTicks + 2, static_cast<std::uint16_t>(day_ticks >> 16));
}

void bios_retrace(SharedState& s) {
    update_ticks(s);
    script_retrace(s);
    take_typed_keys(s);
    s.idle_polls = 0;
}

}  // namespace vga
