// Mode sets as the VGA BIOS performs them: memory cleared unless AL bit 7 is
// set, pel mask opened, the mode's attribute registers and default DAC
// loaded; and the functions that report the mode and the card.
#include "adapter/bios.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "adapter/attribute.h"
#include "adapter/bios_data.h"
#include "adapter/bios_palette.h"
#include "adapter/dac.h"

namespace vga {
namespace {

constexpr std::uint8_t kGraphicsPalette[kDacBytes] = {
    0,  0,  0,  0,  0,  42, 0,  42, 0,  0,  42, 42, 42, 0,  0,  42, 0,  42, 42, 21, 0,  42, 42, 42,
    21, 21, 21, 21, 21, 63, 21, 63, 21, 21, 63, 63, 63, 21, 21, 63, 21, 63, 63, 63, 21, 63, 63, 63,
    0,  0,  0,  5,  5,  5,  8,  8,  8,  11, 11, 11, 14, 14, 14, 17, 17, 17, 20, 20, 20, 24, 24, 24,
    28, 28, 28, 32, 32, 32, 36, 36, 36, 40, 40, 40, 45, 45, 45, 50, 50, 50, 56, 56, 56, 63, 63, 63,
    0,  0,  63, 16, 0,  63, 31, 0,  63, 47, 0,  63, 63, 0,  63, 63, 0,  47, 63, 0,  31, 63, 0,  16,
    63, 0,  0,  63, 16, 0,  63, 31, 0,  63, 47, 0,  63, 63, 0,  47, 63, 0,  31, 63, 0,  16, 63, 0,
    0,  63, 0,  0,  63, 16, 0,  63, 31, 0,  63, 47, 0,  63, 63, 0,  47, 63, 0,  31, 63, 0,  16, 63,
    31, 31, 63, 39, 31, 63, 47, 31, 63, 55, 31, 63, 63, 31, 63, 63, 31, 55, 63, 31, 47, 63, 31, 39,
    63, 31, 31, 63, 39, 31, 63, 47, 31, 63, 55, 31, 63, 63, 31, 55, 63, 31, 47, 63, 31, 39, 63, 31,
    31, 63, 31, 31, 63, 39, 31, 63, 47, 31, 63, 55, 31, 63, 63, 31, 55, 63, 31, 47, 63, 31, 39, 63,
    45, 45, 63, 49, 45, 63, 54, 45, 63, 58, 45, 63, 63, 45, 63, 63, 45, 58, 63, 45, 54, 63, 45, 49,
    63, 45, 45, 63, 49, 45, 63, 54, 45, 63, 58, 45, 63, 63, 45, 58, 63, 45, 54, 63, 45, 49, 63, 45,
    45, 63, 45, 45, 63, 49, 45, 63, 54, 45, 63, 58, 45, 63, 63, 45, 58, 63, 45, 54, 63, 45, 49, 63,
    0,  0,  28, 7,  0,  28, 14, 0,  28, 21, 0,  28, 28, 0,  28, 28, 0,  21, 28, 0,  14, 28, 0,  7,
    28, 0,  0,  28, 7,  0,  28, 14, 0,  28, 21, 0,  28, 28, 0,  21, 28, 0,  14, 28, 0,  7,  28, 0,
    0,  28, 0,  0,  28, 7,  0,  28, 14, 0,  28, 21, 0,  28, 28, 0,  21, 28, 0,  14, 28, 0,  7,  28,
    14, 14, 28, 17, 14, 28, 21, 14, 28, 24, 14, 28, 28, 14, 28, 28, 14, 24, 28, 14, 21, 28, 14, 17,
    28, 14, 14, 28, 17, 14, 28, 21, 14, 28, 24, 14, 28, 28, 14, 24, 28, 14, 21, 28, 14, 17, 28, 14,
    14, 28, 14, 14, 28, 17, 14, 28, 21, 14, 28, 24, 14, 28, 28, 14, 24, 28, 14, 21, 28, 14, 17, 28,
    20, 20, 28, 22, 20, 28, 24, 20, 28, 26, 20, 28, 28, 20, 28, 28, 20, 26, 28, 20, 24, 28, 20, 22,
    28, 20, 20, 28, 22, 20, 28, 24, 20, 28, 26, 20, 28, 28, 20, 26, 28, 20, 24, 28, 20, 22, 28, 20,
    20, 28, 20, 20, 28, 22, 20, 28, 24, 20, 28, 26, 20, 28, 28, 20, 26, 28, 20, 24, 28, 20, 22, 28,
    0,  0,  16, 4,  0,  16, 8,  0,  16, 12, 0,  16, 16, 0,  16, 16, 0,  12, 16, 0,  8,  16, 0,  4,
    16, 0,  0,  16, 4,  0,  16, 8,  0,  16, 12, 0,  16, 16, 0,  12, 16, 0,  8,  16, 0,  4,  16, 0,
    0,  16, 0,  0,  16, 4,  0,  16, 8,  0,  16, 12, 0,  16, 16, 0,  12, 16, 0,  8,  16, 0,  4,  16,
    8,  8,  16, 10, 8,  16, 12, 8,  16, 14, 8,  16, 16, 8,  16, 16, 8,  14, 16, 8,  12, 16, 8,  10,
    16, 8,  8,  16, 10, 8,  16, 12, 8,  16, 14, 8,  16, 16, 8,  14, 16, 8,  12, 16, 8,  10, 16, 8,
    8,  16, 8,  8,  16, 10, 8,  16, 12, 8,  16, 14, 8,  16, 16, 8,  14, 16, 8,  12, 16, 8,  10, 16,
    11, 11, 16, 12, 11, 16, 13, 11, 16, 15, 11, 16, 16, 11, 16, 16, 11, 15, 16, 11, 13, 16, 11, 12,
    16, 11, 11, 16, 12, 11, 16, 13, 11, 16, 15, 11, 16, 16, 11, 15, 16, 11, 13, 16, 11, 12, 16, 11,
    11, 16, 11, 11, 16, 12, 11, 16, 13, 11, 16, 15, 11, 16, 16, 11, 15, 16, 11, 13, 16, 11, 12, 16,
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
};

// Mode 3 loads the 64-colour table: for entry i, each component is
// 42 * (primary bit) + 21 * (secondary bit).  Only entries 0 to 63 are loaded.
constexpr std::array<std::uint8_t, kDacBytes> make_text_palette() {
    // Entry 20 (binary 010100) has bits 2 and 4 set: red is 42, green is 21 and blue is 0. Entries
    // from 64 up stay zero here and are not sent to the DAC.
    std::array<std::uint8_t, kDacBytes> p{};
    for (int i = 0; i < 64; ++i) {
        p[3 * i + 0] = static_cast<std::uint8_t>(42 * ((i >> 2) & 1) + 21 * ((i >> 5) & 1));
        p[3 * i + 1] = static_cast<std::uint8_t>(42 * ((i >> 1) & 1) + 21 * ((i >> 4) & 1));
        p[3 * i + 2] = static_cast<std::uint8_t>(42 * (i & 1) + 21 * ((i >> 3) & 1));
    }
    return p;
}
constexpr std::array<std::uint8_t, kDacBytes> kTextPalette = make_text_palette();

// A mode set to text sends only these, so DAC entries 64 and up keep what an earlier mode left in
// them.
constexpr int kTextPaletteEntries = 64;

// On a little-endian host the character 0x20 lands in the even byte and the attribute 0x07 in the
// odd one, as text memory is laid out.
constexpr std::uint16_t kBlankCell = 0x0720;  // a space, light grey on black

bool set_mode(SharedState& s, std::uint8_t al) {
    const std::uint8_t mode = al & 0x7F;
    const bool keep_memory = al & 0x80;
    if (mode != kModeGraphics && mode != kModeText) return false;
    s.mode = mode;
    s.mode_kept_memory = keep_memory;
    bios_data_mode_set(s, mode);
    if (!keep_memory) {
        if (mode == kModeGraphics) {
            std::memset(s.memory, 0, kGraphicsBytes);
        } else {
            std::uint16_t* cells = text_cells(s);
            std::fill(cells, cells + (kWindowSize - kTextOffset) / 2, kBlankCell);
        }
    }
    load_attribute_registers(s, mode);
    s.attribute_index = kPaletteSource;
    s.attribute_data_next = 1;
    // The palette goes in through the write port, from entry 0.
    dac_write(s, 0x3C6, 0xFF);
    dac_write(s, 0x3C8, 0);
    const int entries = mode == kModeText ? kTextPaletteEntries : kDacBytes / 3;
    const std::uint8_t* palette = default_palette(mode);
    for (int i = 0; i < 3 * entries; ++i) dac_write(s, 0x3C9, palette[i]);
    return true;
}

void report_mode(const SharedState& s, Registers& r) {
    const std::uint8_t columns = s.mode == kModeText ? 80 : 40;
    const std::uint8_t kept = s.mode_kept_memory ? 0x80 : 0;
    // AH carries the columns and AL the mode with bit 7 for kept memory: text mode 3 set with its
    // memory kept gives 0x5083, since 80 is 0x50.
    r.ax = static_cast<std::uint16_t>(columns << 8 | s.mode | kept);
    r.bx &= 0x00FF;  // BH: active page 0
}

}  // namespace

const std::uint8_t* default_palette(std::uint8_t mode) {
    // The caller gets a pointer to constant static data and must not free it. Every mode other
    // than graphics gets the text table.
    return mode == kModeGraphics ? kGraphicsPalette : kTextPalette.data();
}

// AH picks the function and the other halves its variant, so AX = 0x1A00 is function 0x1A with AL
// 0. The case bodies test their variant before writing a register, which keeps the registers
// untouched on a false return.
bool video_bios(SharedState& s, Registers& regs, const RealMemory& memory) {
    const std::uint8_t ah = regs.ax >> 8;
    const std::uint8_t al = regs.ax & 0xFF;
    const std::uint8_t bl = regs.bx & 0xFF;
    switch (ah) {
        case 0x00:
            return set_mode(s, al);
        case 0x0F:
            report_mode(s, regs);
            return true;
        case 0x10:
            return palette_services(s, regs, memory);
        case 0x12:
            // Function 0x12 is a family selected by BL, and only 0x10 is answered.
            if (bl != 0x10) return false;
            regs.bx = 0x0003;  // colour, 256 KiB
            regs.cx = 0x0009;  // no feature bits, switches of a colour display
            return true;
        case 0x1A:
            if (al != 0x00) return false;
            // AL coming back as 0x1A is how a program learns that the call exists; a BIOS without
            // it leaves AL as it was.
            regs.ax = 0x001A;  // supported
            regs.bx = 0x0008;  // colour VGA, no second display
            return true;
    }
    return false;
}

void power_on(SharedState& s) {
    std::memset(s.memory, 0, sizeof s.memory);
    std::memset(s.dac, 0, sizeof s.dac);
    std::memset(s.dac_latch, 0, sizeof s.dac_latch);
    s.dac_component = 0;
    bios_data_power_on(s);
    set_mode(s, kModeText);
    s.status_phase = 0;
    s.driver_pid = 0;
    s.retraces.store(0);
    s.frame_signal.store(0);
    s.consumed.store(0);
    s.consumed_signal.store(0);
    s.recorder_active.store(0);
    s.last_retrace_ns = 0;
    s.live_epoch_ns = 0;
    s.live_last_retrace = -1;
    for (RingSlot& slot : s.ring) slot.seq.store(0);
    s.last_scan = 0;
    s.scan_unread = 0;
    s.idle_polls = 0;
    s.script_origin = 0;
    s.script_length = s.script_pressed = s.script_next = 0;
    s.inbox_written.store(0);
    s.inbox_taken.store(0);
    for (auto& slot : s.inbox) slot.store(0);
}

}  // namespace vga
