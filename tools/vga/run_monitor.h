// The monitor window of one `vga run --window`: a child of the run, in a
// process group of its own (the terminal's Ctrl-C ends the command, and the
// window still shows how it ended), closed with the run and, should the run
// be killed outright, by the kernel's parent-death signal.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "adapter/adapter_file.h"
#include "lib/process/child.h"
#include "lib/process/signal_scope.h"

namespace vga::cli {

class RunMonitor {
  public:
    // Starts `vga monitor` for the adapter, its title naming `command`, and
    // waits (asleep) up to `wait` until it shows the adapter; nullopt when
    // none came up, or `run_end` took a signal meanwhile.
    static std::optional<RunMonitor> start(AdapterFile& adapter, const std::string& command,
                                           std::chrono::milliseconds wait,
                                           const SignalScope& run_end);
    RunMonitor(RunMonitor&&) = default;
    RunMonitor& operator=(RunMonitor&&) = default;
    ~RunMonitor();

    // The run is over: the window keeps the last frame up for `linger`, then
    // closes (at once when it was closed already).
    void close_after(std::chrono::milliseconds linger);
    // The run is over: the title says so, and this waits until the window
    // is closed.
    void hold();

  private:
    explicit RunMonitor(std::unique_ptr<ChildCommand> process) : process_(std::move(process)) {}
    std::unique_ptr<ChildCommand> process_;
};

}  // namespace vga::cli
