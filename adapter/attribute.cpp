/*
 * Models the VGA attribute controller on fields of SharedState. Writes to 0x3C0 alternate between
 * index and data as attribute_data_next dictates; attribute_reset_flip_flop forces the next one to
 * be an index, and attribute_read leaves the turn as it is. Port writes reach the registers
 * through set_attribute_register, which bounds the index and masks the value. The palette lock
 * applies only in attribute_write, so direct callers of the setter bypass it.
 */
#include "adapter/attribute.h"

#include <cstring>

namespace vga {
namespace {

constexpr std::uint8_t kTextRegisters[kAttributeRegisters] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
    0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00};
constexpr std::uint8_t kGraphicsRegisters[kAttributeRegisters] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
    0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00};

constexpr std::uint8_t kPanning = 0x13;

}  // namespace

bool is_attribute_port(std::uint16_t port) { return port == 0x3C0 || port == 0x3C1; }

void attribute_reset_flip_flop(SharedState& s) { s.attribute_data_next = 0; }

void attribute_write(SharedState& s, std::uint16_t port, std::uint8_t value) {
    if (port != 0x3C0) return;  // 0x3C1 is read-only on the VGA
    if (s.attribute_data_next) {
        const std::uint8_t index = s.attribute_index & 0x1F;
        // The palette takes writes only while the display does not use it.
        const bool palette_locked = index < 0x10 && (s.attribute_index & kPaletteSource);
        // A refused write still uses up the data turn. With index 0x25, the value for register 5
        // is dropped and the next write is taken as an index.
        if (!palette_locked) set_attribute_register(s, index, value);
        s.attribute_data_next = 0;
    } else {
        s.attribute_index = value & 0x3F;
        s.attribute_data_next = 1;
    }
}

std::uint8_t attribute_read(SharedState& s, std::uint16_t port) {
    if (port == 0x3C0) return s.attribute_index;
    return attribute_register(s, s.attribute_index & 0x1F);
}

std::uint8_t attribute_register(const SharedState& s, std::uint8_t index) {
    return index < kAttributeRegisters ? s.attribute[index] : 0;
}

void set_attribute_register(SharedState& s, std::uint8_t index, std::uint8_t value) {
    if (index >= kAttributeRegisters) return;
    // Panning holds four bits, so writing 0x1F stores 0x0F.
    s.attribute[index] = index == kPanning ? value & 0x0F : value;
}

void load_attribute_registers(SharedState& s, std::uint8_t mode) {
    std::memcpy(s.attribute, mode == kModeText ? kTextRegisters : kGraphicsRegisters,
                kAttributeRegisters);
}

}  // namespace vga
