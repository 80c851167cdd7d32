#include "adapter/machine.h"

#include <unistd.h>

#include <string>

#include "adapter/attribute.h"
#include "adapter/bios_data.h"
#include "adapter/dac.h"
#include "adapter/keyboard.h"
#include "adapter/retrace_clock.h"
#include "adapter/shared_state.h"

namespace vga {

namespace {

constexpr std::uint16_t kInputStatus = 0x3DA;
constexpr std::uint8_t kRetraceBit = 0x08;
// About 14 us a call: a PC takes a retrace's time for so many.
constexpr std::uint32_t kIdlePollsPerRetrace = 1024;

NotOffered not_offered() { return NotOffered("no such service on this machine"); }

}  // namespace

Machine::Machine(AdapterFile& file) : file_(file) {
    if (!file_.try_lock(Role::Driver))
        throw AdapterError("adapter " + file_.path().string() +
                           " is in use by another program (pid " +
                           std::to_string(file_.state().driver_pid) + ")");
    file_.state().driver_pid = static_cast<std::int32_t>(getpid());
    clock_attach(file_);
    memory_.lend(kWindowBase, file_.state().memory);
    memory_.lend(kBiosDataBase, file_.state().bios_data);
}

std::span<std::uint8_t> Machine::bios_data() {
    update_ticks(file_.state());
    return file_.state().bios_data;
}

Machine::~Machine() {
    // Cleared while the lock is held; after the unlock the next driver may already have stored its
    // own pid.
    file_.state().driver_pid = 0;
    file_.unlock(Role::Driver);
}

std::uint8_t Machine::in(std::uint16_t port) {
    std::uint8_t value = 0xFF;  // nothing answers on an unused port
    if (port == kInputStatus) {
        value = read_input_status(file_);
        attribute_reset_flip_flop(file_.state());
    } else if (is_dac_port(port)) {
        value = dac_read(file_.state(), port);
    } else if (is_attribute_port(port)) {
        value = attribute_read(file_.state(), port);
    } else if (is_keyboard_port(port)) {
        value = read_keyboard_port(file_.state(), port);
    }
    if (trace_) trace_({false, port, value});
    return value;
}

void Machine::out(std::uint16_t port, std::uint8_t value) {
    // Traced before it takes effect, whereas a read is traced once its value is known.
    if (trace_) trace_({true, port, value});
    if (is_dac_port(port)) {
        dac_write(file_.state(), port, value);
    } else if (is_attribute_port(port)) {
        attribute_write(file_.state(), port, value);
    }
}

void Machine::interrupt(std::uint8_t number, Registers& regs) {
    regs.flags = 0;
    switch (number) {
        case 0x10:
            if (!video_bios(file_.state(), regs, memory_) && unanswered_) unanswered_(number, regs);
            return;
        case 0x16:
            keyboard_service(regs);
            return;
        case 0x1A:
            time_service(regs);
            return;
    }
    throw not_offered();
}

void Machine::keyboard_service(Registers& regs) {
    SharedState& s = file_.state();
    for (;;) {
        switch (keyboard_bios(s, regs.ax, regs.cx, regs.flags)) {
            case KeyService::Answered:
                return;
            case KeyService::Idle:
                idle_poll();
                return;
            case KeyService::NotOffered:
                throw not_offered();
            case KeyService::Waiting:
                break;
        }
        // A wait that nothing can end would never return (on the virtual
        // clock it would also show frames without end).  A window on its way
        // counts: it comes up a moment after the program.
        const bool typed = typing_always_ || file_.lock_held(Role::Monitor) ||
                           file_.lock_held(Role::MonitorStarting);
        const bool scripted = script_pending(s);
        if (!scripted && !typed)
            throw NotOffered("waits for a key that no --keys script or window will press");
        // Keys a person types come in their own time, not the virtual clock's.
        if (!scripted && static_cast<Clock>(s.clock) == Clock::Virtual)
            sleep_until(monotonic_ns() + kFrameNs);
        wait_retrace();
    }
}

void Machine::time_service(Registers& regs) {
    if (regs.ax >> 8 != 0x00) throw not_offered();
    SharedState& s = file_.state();
    idle_poll();
    update_ticks(s);
    const std::uint32_t ticks = bda_dword(s, kBdaTicks);
    regs.cx = static_cast<std::uint16_t>(ticks >> 16);
    regs.dx = static_cast<std::uint16_t>(ticks);
    regs.ax = s.bios_data[kBdaMidnight];
    s.bios_data[kBdaMidnight] = 0;
}

void Machine::idle_poll() {
    if (++file_.state().idle_polls >= kIdlePollsPerRetrace) wait_retrace();
}

void Machine::wait_retrace() {
    while (!(read_input_status(file_) & kRetraceBit)) {
    }
    if (waited_) waited_();
}

}  // namespace vga
