// The DOS machine's services for one program process: ports, the video BIOS
// and real memory, on the connection its host makes (connection.h).
#include "pc.h"

#include <cstdio>

#include "adapter/shared_state.h"
#include "platform/connection.h"

namespace vga::pc {
namespace {

// Keeps the transfer buffer wholly below the video window, so the two ranges tested in
// pc_linear_ptr cannot overlap.
static_assert(kTransferBase + PC_TRANSFER_BYTES <= kWindowBase);
alignas(16) unsigned char transfer_bytes[PC_TRANSFER_BYTES];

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
    // The BIOS works on this copy; the caller's block changes only after the call and the check
    // have succeeded. That is why the fault message can still show the AX the program passed in.
    vga::Registers r{regs->ax, regs->bx, regs->cx, regs->dx,
                     regs->si, regs->di, regs->ds, regs->es};
    try {
        machine().interrupt(number, r);
    } catch (const vga::MemoryFault& e) {
        char what[160];
        std::snprintf(what, sizeof what, "int %02xh ax=%04x: %s", number, regs->ax, e.what());
        vga::pc::die(what);
    }
    check_intact();
    *regs = {r.ax, r.bx, r.cx, r.dx, r.si, r.di, r.ds, r.es};
}

unsigned short pc_transfer_segment(void) { return vga::pc::kTransferSegment; }

unsigned char* pc_linear_ptr(unsigned long linear) {
    using namespace vga;
    if (linear >= kWindowBase && linear < kWindowBase + kWindowSize)
        return pc::window() + (linear - kWindowBase);
    if (linear >= pc::kTransferBase && linear < pc::kTransferBase + PC_TRANSFER_BYTES)
        return pc::transfer_buffer().data() + (linear - pc::kTransferBase);
    char what[64];
    std::snprintf(what, sizeof what, "no memory at linear address %#lx", linear);
    // Ends the process, so no null pointer is returned to callers.
    pc::die(what);
}

unsigned char* pc_real_ptr(unsigned short segment, unsigned short offset) {
    // Widened before the multiplication: BFFF:000F gives 0xBFFFF, the window's last byte, and
    // FFFF:0010 gives 0x100000 without wrapping to 0.
    return pc_linear_ptr(static_cast<unsigned long>(segment) * 16 + offset);
}
}
