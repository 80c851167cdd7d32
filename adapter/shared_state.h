// Layout of the adapter state file.  Every process attached to the adapter
// maps this struct; the graphics/text window is page-aligned so that the
// platform can also map it where a program expects A000:0000.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "adapter/frame.h"

namespace vga {

inline constexpr char kAdapterMagic[8] = {'V', 'G', 'A', 'a', 'd', 'p', 't', '\n'};
inline constexpr std::uint32_t kAdapterVersion = 3;

inline constexpr std::uint32_t kWindowBase = 0xA0000;     // first linear address decoded
inline constexpr std::uint32_t kWindowSize = 0x20000;     // A0000 to BFFFF
inline constexpr std::uint32_t kTextOffset = 0x18000;     // B800:0000 within the window
inline constexpr std::uint32_t kGraphicsBytes = 0x10000;  // what a mode 13h set clears

inline constexpr int kRingSlots = 32;
inline constexpr int kAttributeRegisters = 0x15;  // 00-0F palette, 10-14 control

inline constexpr std::uint32_t kBiosDataBase = 0x400;  // 0040:0000, the BIOS data area
inline constexpr std::uint32_t kBiosDataSize = 0x100;
inline constexpr int kKeyScriptSlots = 1024;  // keys one run's script may press
inline constexpr int kKeyInboxSlots = 64;     // scan codes typed and not yet taken

static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

struct RingSlot {
    std::atomic<std::uint64_t> seq;  // 2 * frame number when complete, odd while written
    Frame frame;
};

// A key of a run's script: pressed as retrace `frame` of the run begins
// (0: before the run starts), released one retrace later.
struct ScriptedKey {
    std::uint64_t frame;
    std::uint8_t scan;  // its set-1 make code
};

struct alignas(4096) SharedState {
    char magic[8];
    std::uint32_t version;
    std::uint32_t size;  // sizeof(SharedState), a second guard against foreign files

    // Registers and their hidden state, as the card holds them.
    std::uint8_t mode;
    std::uint8_t clock;  // a Clock value
    std::uint8_t pel_mask;
    std::uint8_t dac_address;          // the one index for reads and writes
    std::uint8_t dac_state;            // what 0x3C7 reads: 0 write mode, 3 read mode
    std::uint8_t dac_component;        // 0 red, 1 green, 2 blue: next 0x3C9 access
    std::uint8_t dac_latch[3];         // the triplet being written, or the one read ahead
    std::uint8_t attribute_index;      // 0x3C0 index: bits 0-4 register, bit 5 palette source
    std::uint8_t attribute_data_next;  // flip-flop: 1 when the next 0x3C0 write is data
    std::uint8_t attribute[kAttributeRegisters];
    std::uint8_t mode_kept_memory;  // BIOS data: the last mode set had AL bit 7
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

    // The keyboard and the BIOS's own memory.  The data area holds the key
    // buffer, shift flags, video mode and tick count where the BIOS keeps them.
    std::uint8_t bios_data[kBiosDataSize];
    std::uint8_t last_scan;        // port 60h: the keyboard controller's last byte
    std::uint8_t scan_unread;      // port 64h bit 0: a byte came that port 60h has not given
    std::uint32_t idle_polls;      // calls that found nothing since the last retrace
    std::uint64_t script_origin;   // retraces when the keyed run began
    std::uint32_t script_length;   // keys in `script`
    std::uint32_t script_pressed;  // first key of the ones down (pressed at the last retrace)
    std::uint32_t script_next;     // first key not yet pressed
    ScriptedKey script[kKeyScriptSlots];
    // Make and break codes typed by another process (a window), taken by the
    // driver in order: a slot is 0 until its writer has filled it.
    std::atomic<std::uint32_t> inbox_written;  // slots claimed by writers
    std::atomic<std::uint32_t> inbox_taken;    // slots the driver has emptied
    std::atomic<std::uint8_t> inbox[kKeyInboxSlots];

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
