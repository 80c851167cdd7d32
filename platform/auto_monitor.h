// Opening a monitor window for an adapter from a program or a tool: the
// `vga` command beside the running executable (else the installed one, else
// the first on PATH) is started as
// `vga monitor --adapter PATH` in a session of its own, so that it outlives
// the program and keeps showing what it left (until the window is closed or
// the adapter file is removed or replaced).
#pragma once

#include <chrono>

#include "adapter/adapter_file.h"

namespace vga {

// Starts a monitor and waits (asleep) up to `wait` until it shows the
// adapter.  False when none came up in that time or none could be started.
bool launch_monitor(AdapterFile& adapter, std::chrono::milliseconds wait);

// When a program attaches: opens a monitor if none shows the adapter, a
// display is there (DISPLAY or WAYLAND_DISPLAY) and VGA_NO_MONITOR is unset
// (or 0).  A virtual clock becomes paced, so that the window shows the run
// in real time.  Never fails: without a display nothing happens.
void open_monitor_if_wanted(AdapterFile& adapter);

}  // namespace vga
