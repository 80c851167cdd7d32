// The adapter as one program drives it: port reads and writes, the video
// BIOS, and the memory window.  Constructing a Machine takes the driver role,
// so only one program at a time runs on an adapter.
#pragma once

#include <cstdint>
#include <functional>

#include "adapter_file.h"
#include "bios.h"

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
    void interrupt(std::uint8_t number, Registers& regs);

    // Sees every port access in order, for tests and VGA_TRACE.
    void set_trace(std::function<void(const PortAccess&)> trace) { trace_ = std::move(trace); }

  private:
    AdapterFile& file_;
    std::function<void(const PortAccess&)> trace_;
};

}  // namespace vga
