#include "platform/dos_services.h"

#include <cstdio>
#include <cstdlib>

#include "adapter/bios_data.h"

namespace vga::pc {
namespace {

void write_string(const RealMemory& memory, Registers& regs) {
    // The offset wraps within the segment, as a real-mode pointer's does; a
    // string that never ends would come round to where it began.
    for (std::uint32_t i = 0; i < 0x10000; ++i) {
        const std::uint8_t c = memory.at(regs.ds, static_cast<std::uint16_t>(regs.dx + i), 1)[0];
        if (c == '$') return;
        std::putchar(c);
    }
    throw NotOffered("no '$' ends the string at DS:DX");
}

void time_of_day(Machine& machine, Registers& regs) {
    Registers clock{.ax = 0x0000};
    machine.interrupt(0x1A, clock);
    const std::uint64_t ticks = std::uint64_t{clock.cx} << 16 | clock.dx;
    const std::uint64_t hundredths = ticks * kTimerDivisor * 100 / kTimerHz;
    const auto part = [](std::uint64_t v) { return static_cast<std::uint16_t>(v); };
    regs.cx = part((hundredths / 360'000) << 8 | (hundredths / 6'000 % 60));
    regs.dx = part((hundredths / 100 % 60) << 8 | (hundredths % 100));
}

}  // namespace

void dos_service(Machine& machine, Registers& regs) {
    regs.flags = 0;
    switch (regs.ax >> 8) {
        case 0x02:
            std::putchar(regs.dx & 0xFF);
            regs.ax = static_cast<std::uint16_t>((regs.ax & 0xFF00) | (regs.dx & 0xFF));
            return;
        case 0x09:
            write_string(machine.memory(), regs);
            return;
        case 0x2C:
            time_of_day(machine, regs);
            return;
        case 0x4C:
            std::exit(regs.ax & 0xFF);
    }
    throw NotOffered("no such service on this machine");
}

}  // namespace vga::pc
