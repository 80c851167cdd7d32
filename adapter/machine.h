// The adapter as one program drives it: port reads and writes, the video
// BIOS, and the memory the BIOS can reach.  Constructing a Machine takes the driver role,
// so only one program at a time runs on an adapter.
#pragma once

#include <cstdint>
#include <functional>

#include "adapter/adapter_file.h"
#include "adapter/bios.h"
#include "adapter/real_memory.h"

namespace vga {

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
    // Throws MemoryFault when a BIOS function's buffer is not lent.
    void interrupt(std::uint8_t number, Registers& regs);

    // Conventional memory besides the video window that BIOS functions may
    // read and write (a program's transfer buffer).
    void lend_memory(std::uint32_t base, std::span<std::uint8_t> bytes) {
        memory_.lend(base, bytes);
    }

    // Sees every port access in order, for tests and VGA_TRACE.
    void set_trace(std::function<void(const PortAccess&)> trace) { trace_ = std::move(trace); }
    // Sees each interrupt call nothing answered, with its registers.
    void set_unanswered_trace(std::function<void(std::uint8_t, const Registers&)> trace) {
        unanswered_ = std::move(trace);
    }

  private:
    AdapterFile& file_;
    RealMemory memory_;
    std::function<void(const PortAccess&)> trace_;
    std::function<void(std::uint8_t, const Registers&)> unanswered_;
};

}  // namespace vga
