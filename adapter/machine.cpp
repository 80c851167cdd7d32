/*
 * Routes a program's port accesses and interrupts to the DAC, attribute, clock and BIOS code,
 * which share one adapter state. The driver lock is taken before that state is changed and
 * released last.
 */
#include "adapter/machine.h"

#include <unistd.h>

#include <string>

#include "adapter/attribute.h"
#include "adapter/dac.h"
#include "adapter/retrace_clock.h"
#include "adapter/shared_state.h"

namespace vga {

namespace {
constexpr std::uint16_t kInputStatus = 0x3DA;
}

Machine::Machine(AdapterFile& file) : file_(file) {
    if (!file_.try_lock(Role::Driver))
        throw AdapterError("adapter " + file_.path().string() +
                           " is in use by another program (pid " +
                           std::to_string(file_.state().driver_pid) + ")");
    file_.state().driver_pid = static_cast<std::int32_t>(getpid());
    clock_attach(file_);
    memory_.lend(kWindowBase, file_.state().memory);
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
        // Reading the status register also makes the next 0x3C0 write an index, which programs
        // rely on before they set attributes.
        attribute_reset_flip_flop(file_.state());
    } else if (is_dac_port(port)) {
        value = dac_read(file_.state(), port);
    } else if (is_attribute_port(port)) {
        value = attribute_read(file_.state(), port);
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
    // Other interrupt numbers skip the BIOS and go straight to the unanswered hook.
    const bool answered = number == 0x10 && video_bios(file_.state(), regs, memory_);
    if (!answered && unanswered_) unanswered_(number, regs);
}

}  // namespace vga
