// The DAC functions go through the DAC's own ports, as the BIOS's code does,
// so they leave its address, mode and component counter as that code would.
// The attribute functions end as the BIOS's port sequences end: index 20h
// (the palette back to the display), the flip-flop waiting for data after a
// write and reset after a read.
#include "adapter/bios_palette.h"

#include "adapter/attribute.h"
#include "adapter/dac.h"

namespace vga {
namespace {

constexpr std::uint8_t kLastAttribute = kAttributeRegisters - 1;
constexpr int kPaletteRegisters = 16;
constexpr std::uint8_t kBlink = 0x08;         // mode control: blink instead of bright backgrounds
constexpr std::uint8_t kSixteenPages = 0x80;  // mode control: colour select picks 16-entry pages

std::uint8_t high(std::uint16_t r) { return r >> 8; }
std::uint8_t low(std::uint16_t r) { return r & 0xFF; }
void set_high(std::uint16_t& r, std::uint8_t v) { r = static_cast<std::uint16_t>(v << 8 | low(r)); }
void set_low(std::uint16_t& r, std::uint8_t v) { r = static_cast<std::uint16_t>((r & 0xFF00) | v); }

void write_attribute(SharedState& s, std::uint8_t index, std::uint8_t value) {
    set_attribute_register(s, index, value);
    s.attribute_index = kPaletteSource;
    s.attribute_data_next = 1;
}

std::uint8_t read_attribute(SharedState& s, std::uint8_t index) {
    const std::uint8_t value = attribute_register(s, index);
    s.attribute_index = kPaletteSource;
    attribute_reset_flip_flop(s);
    return value;
}

void write_dac(SharedState& s, std::uint8_t first, std::span<const std::uint8_t> rgb) {
    dac_write(s, 0x3C8, first);
    for (std::uint8_t c : rgb) dac_write(s, 0x3C9, c);
}

void read_dac(SharedState& s, std::uint8_t first, std::span<std::uint8_t> rgb) {
    dac_write(s, 0x3C7, first);
    for (std::uint8_t& c : rgb) c = dac_read(s, 0x3C9);
}

// Luminance weights 30%, 59%, 11% in 256ths, rounded.
std::uint8_t grey(const std::uint8_t rgb[3]) {
    return static_cast<std::uint8_t>((77 * rgb[0] + 151 * rgb[1] + 28 * rgb[2] + 128) >> 8);
}

void select_page(SharedState& s, std::uint8_t page) {
    const bool sixteen = attribute_register(s, kModeControl) & kSixteenPages;
    write_attribute(s, kColourSelect, sixteen ? page & 0x0F : (page & 0x03) << 2);
}

}  // namespace

bool palette_services(SharedState& s, Registers& r, const RealMemory& memory) {
    const std::uint8_t bl = low(r.bx), bh = high(r.bx);
    switch (low(r.ax)) {
        case 0x00:  // set register BL to BH
            if (bl <= kLastAttribute) write_attribute(s, bl, bh);
            return true;
        case 0x01:  // overscan colour BH
            write_attribute(s, kOverscan, bh);
            return true;
        case 0x02: {  // 16 palette registers and the overscan colour from ES:DX
            const auto table = memory.at(r.es, r.dx, kPaletteRegisters + 1);
            for (int i = 0; i < kPaletteRegisters; ++i)
                write_attribute(s, static_cast<std::uint8_t>(i), table[i]);
            write_attribute(s, kOverscan, table[kPaletteRegisters]);
            return true;
        }
        case 0x03: {  // BL 0: bright backgrounds, 1: blink
            std::uint8_t control = attribute_register(s, kModeControl);
            if (bl == 0) control &= ~kBlink;
            if (bl == 1) control |= kBlink;
            write_attribute(s, kModeControl, control);
            return true;
        }
        case 0x07:  // BH = register BL
            if (bl <= kLastAttribute) set_high(r.bx, read_attribute(s, bl));
            return true;
        case 0x08:
            set_high(r.bx, read_attribute(s, kOverscan));
            return true;
        case 0x09: {
            const auto table = memory.at(r.es, r.dx, kPaletteRegisters + 1);
            for (int i = 0; i < kPaletteRegisters; ++i)
                table[i] = read_attribute(s, static_cast<std::uint8_t>(i));
            table[kPaletteRegisters] = read_attribute(s, kOverscan);
            return true;
        }
        case 0x10: {  // entry BL = DH, CH, CL
            const std::uint8_t rgb[3] = {high(r.dx), high(r.cx), low(r.cx)};
            write_dac(s, bl, rgb);
            return true;
        }
        case 0x12:  // CX entries from BL, ES:DX
            write_dac(s, bl, memory.at(r.es, r.dx, 3 * std::size_t{r.cx}));
            return true;
        case 0x13:  // BL 0: paging mode BH; otherwise page BH
            if (bl == 0) {
                const std::uint8_t control = attribute_register(s, kModeControl);
                write_attribute(s, kModeControl,
                                (bh & 1) ? control | kSixteenPages : control & ~kSixteenPages);
            } else {
                select_page(s, bh);
            }
            return true;
        case 0x15: {  // DH, CH, CL = entry BL
            std::uint8_t rgb[3];
            read_dac(s, bl, rgb);
            set_high(r.dx, rgb[0]);
            r.cx = static_cast<std::uint16_t>(rgb[1] << 8 | rgb[2]);
            return true;
        }
        case 0x17:
            read_dac(s, bl, memory.at(r.es, r.dx, 3 * std::size_t{r.cx}));
            return true;
        case 0x1A: {  // BL = paging mode, BH = page
            const std::uint8_t control = read_attribute(s, kModeControl);
            const std::uint8_t select = read_attribute(s, kColourSelect);
            const bool sixteen = control & kSixteenPages;
            set_low(r.bx, sixteen ? 1 : 0);
            set_high(r.bx, sixteen ? select & 0x0F : (select >> 2) & 0x03);
            return true;
        }
        case 0x1B:  // CX entries from BL to their grey
            for (std::uint16_t n = 0; n < r.cx; ++n) {
                const auto index = static_cast<std::uint8_t>(bl + n);
                std::uint8_t rgb[3];
                read_dac(s, index, rgb);
                const std::uint8_t g = grey(rgb);
                const std::uint8_t greys[3] = {g, g, g};
                write_dac(s, index, greys);
            }
            return true;
    }
    return false;
}

}  // namespace vga
