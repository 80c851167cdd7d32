// The DOS machine's services for one program process: ports, the BIOS and
// DOS calls, and real memory, on the connection its host makes
// (connection.h).
#include "pc.h"

#include <cstdio>

#include "adapter/shared_state.h"
#include "platform/connection.h"
#include "platform/dos_services.h"

namespace vga::pc {
namespace {

// Keeps the transfer buffer wholly below the video window, so the two ranges tested in
// pc_linear_ptr cannot overlap.
static_assert(kTransferBase + PC_TRANSFER_BYTES <= kWindowBase);
alignas(16) unsigned char transfer_bytes[PC_TRANSFER_BYTES];

// Where the program finds linear address `linear`, or nullptr.
unsigned char* host_address(unsigned long linear) {
    if (linear >= kBiosDataBase && linear < kBiosDataBase + kBiosDataSize)
        return machine().bios_data().data() + (linear - kBiosDataBase);
    if (linear >= kWindowBase && linear < kWindowBase + kWindowSize)
        return window() + (linear - kWindowBase);
    if (linear >= kTransferBase && linear < kTransferBase + PC_TRANSFER_BYTES)
        return transfer_bytes + (linear - kTransferBase);
    return nullptr;
}

}  // namespace

std::span<std::uint8_t> transfer_buffer() { return transfer_bytes; }

}  // namespace vga::pc

using vga::pc::check_intact;
using vga::pc::machine;

extern "C" {

unsigned char inp(unsigned short port) {
    const unsigned char value = machine().in(port);
    // The check comes before the return, so a byte read from an adapter that fails it never
    // reaches the program: check_intact ends the process.
    check_intact();
    return value;
}

void outp(unsigned short port, unsigned char value) {
    machine().out(port, value);
    check_intact();
}

void pc_interrupt(unsigned char number, struct pc_regs* regs) {
    vga::Registers r{regs->ax, regs->bx, regs->cx, regs->dx,
                     regs->si, regs->di, regs->ds, regs->es};
    char what[160];
    try {
        if (number == 0x21)
            vga::pc::dos_service(machine(), r);
        else
            machine().interrupt(number, r);
    } catch (const vga::MemoryFault& e) {
        std::snprintf(what, sizeof what, "int %02xh ax=%04x: %s", number, regs->ax, e.what());
        vga::pc::die(what);
    } catch (const vga::NotOffered& e) {
        std::snprintf(what, sizeof what, "int %02xh ah=%02xh: %s", number, regs->ax >> 8, e.what());
        vga::pc::die(what);
    }
    check_intact();
    *regs = {r.ax, r.bx, r.cx, r.dx, r.si, r.di, r.ds, r.es, r.flags};
}

unsigned short pc_transfer_segment(void) { return vga::pc::kTransferSegment; }

unsigned char* pc_linear_ptr(unsigned long linear) {
    if (unsigned char* p = vga::pc::host_address(linear)) return p;
    char what[64];
    std::snprintf(what, sizeof what, "no memory at linear address %#lx", linear);
    vga::pc::die(what);
}

unsigned char* pc_real_ptr(unsigned short segment, unsigned short offset) {
    if (unsigned char* p = vga::pc::host_address(static_cast<unsigned long>(segment) * 16 + offset))
        return p;
    char what[64];
    std::snprintf(what, sizeof what, "no memory at real address %04X:%04X", segment, offset);
    vga::pc::die(what);
}
}
