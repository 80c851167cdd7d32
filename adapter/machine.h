// The adapter as one program drives it: port reads and writes, the video,
// keyboard (keyboard.h) and time-of-day BIOS, and the memory the BIOS can
// reach.  Constructing a Machine takes the driver role,
// so only one program at a time runs on an adapter.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>

#include "adapter/adapter_file.h"
#include "adapter/bios.h"
#include "adapter/real_memory.h"

namespace vga {

// A service the machine does not offer, or cannot give (a key nothing will
// press); what() says why, for a message that names the interrupt and AH.
struct NotOffered : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct PortAccess {
    bool write;
    std::uint16_t port;
    std::uint8_t value;
};

class Machine {
  public:
    // Throws AdapterError naming the adapter when another program drives it.
    explicit Machine(AdapterFile& file);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    std::uint8_t in(std::uint16_t port);
    void out(std::uint16_t port, std::uint8_t value);
    // int 10h (video), 16h (keyboard) and 1Ah AH=00h (ticks).  Throws
    // MemoryFault when a BIOS function's buffer is not lent, NotOffered for
    // another interrupt or keyboard or clock function, and for a wait for a
    // key that no script holds and no window can type.  A video function
    // the card lacks leaves the registers, as its BIOS would.
    void interrupt(std::uint8_t number, Registers& regs);

    // The BIOS data area, which programs may read and write as on a PC.
    std::span<std::uint8_t> bios_data();
    const RealMemory& memory() const { return memory_; }

    // Conventional memory besides the video window that BIOS functions may
    // read and write (a program's transfer buffer).
    void lend_memory(std::uint32_t base, std::span<std::uint8_t> bytes) {
        memory_.lend(base, bytes);
    }

    // Sees every port access in order, for tests and VGA_TRACE.
    void set_trace(std::function<void(const PortAccess&)> trace) { trace_ = std::move(trace); }
    // Called after each retrace the BIOS waited for on its own (a key, a poll).
    void set_retrace_waited(std::function<void()> waited) { waited_ = std::move(waited); }
    // Keys may be typed at any time (the page), not only while a window
    // shows the adapter.
    void set_typing_always(bool always) { typing_always_ = always; }
    // Sees each interrupt call nothing answered, with its registers.
    void set_unanswered_trace(std::function<void(std::uint8_t, const Registers&)> trace) {
        unanswered_ = std::move(trace);
    }

  private:
    void keyboard_service(Registers& regs);
    void time_service(Registers& regs);
    // Many calls that find nothing, with no retrace between, take one.
    void idle_poll();
    void wait_retrace();
    AdapterFile& file_;
    RealMemory memory_;
    std::function<void()> waited_;
    bool typing_always_ = false;
    std::function<void(const PortAccess&)> trace_;
    std::function<void(std::uint8_t, const Registers&)> unanswered_;
};

}  // namespace vga
