// Layout of the adapter state file.  Every process attached to the adapter
// maps this struct; the graphics/text window is page-aligned so that the
// platform can also map it where a program expects A000:0000.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "frame.h"

namespace vga {

inline constexpr char kAdapterMagic[8] = {'V', 'G', 'A', 'a', 'd', 'p', 't', '\n'};
inline constexpr std::uint32_t kAdapterVersion = 1;

inline constexpr std::uint32_t kWindowBase = 0xA0000;     // first linear address decoded
inline constexpr std::uint32_t kWindowSize = 0x20000;     // A0000 to BFFFF
inline constexpr std::uint32_t kTextOffset = 0x18000;     // B800:0000 within the window
inline constexpr std::uint32_t kGraphicsBytes = 0x10000;  // what a mode 13h set clears

inline constexpr int kRingSlots = 32;

static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

struct RingSlot {
    std::atomic<std::uint64_t> seq;  // 2 * frame number when complete, odd while written
    Frame frame;
};

struct alignas(4096) SharedState {
    char magic[8];
    std::uint32_t version;
    std::uint32_t size;  // sizeof(SharedState), a second guard against foreign files

    // Registers and their hidden state, as the card holds them.
    std::uint8_t mode;
    std::uint8_t clock;  // a Clock value
    std::uint8_t pel_mask;
    std::uint8_t dac_write_index;
    std::uint8_t dac_write_phase;  // 0 red, 1 green, 2 blue
    std::uint8_t dac_read_index;
    std::uint8_t dac_read_phase;
    std::uint8_t dac_state;     // what 0x3C7 reads: 0 after a write index, 3 after a read index
    std::uint8_t dac_latch[3];  // a triplet being written
    std::uint8_t status_phase;  // virtual and paced clocks: 1 when the next read begins a retrace
    std::uint8_t dac[kDacBytes];
    std::int32_t driver_pid;  // informational, for the "in use" message

    // Retrace clock and frame stream.
    std::atomic<std::uint64_t> retraces;         // retraces so far = frames published
    std::atomic<std::uint32_t> frame_signal;     // futex word: bumped after each frame
    std::atomic<std::uint64_t> consumed;         // last frame the recorder has taken
    std::atomic<std::uint32_t> consumed_signal;  // futex word: bumped when it takes one
    std::atomic<std::uint32_t> recorder_active;
    std::int64_t last_retrace_ns;    // CLOCK_MONOTONIC of the last retrace (paced)
    std::int64_t live_epoch_ns;      // CLOCK_MONOTONIC origin of the live clock's timing
    std::int64_t live_last_retrace;  // the live retrace that last published a frame

    alignas(4096) std::uint8_t memory[kWindowSize];
    RingSlot ring[kRingSlots];
};

inline constexpr std::size_t kWindowFileOffset = offsetof(SharedState, memory);
static_assert(kWindowFileOffset % 4096 == 0);

// Text mode 3's screen cells inside the window.
inline std::uint16_t* text_cells(SharedState& s) {
    return reinterpret_cast<std::uint16_t*>(s.memory + kTextOffset);
}
inline const std::uint16_t* text_cells(const SharedState& s) {
    return reinterpret_cast<const std::uint16_t*>(s.memory + kTextOffset);
}

}  // namespace vga
