// `vga monitor`: a window that shows an adapter as a screen would, from the
// frames its driver publishes, and its last state once no program drives it.
#pragma once

#include <filesystem>
#include <string>

#include "frontends/monitor/monitor_window.h"

namespace vga {

struct MonitorOptions {
    std::filesystem::path adapter;
    WindowOptions window;
    bool stats = false;     // report presented and skipped frames at exit
    std::string title;      // what runs on the adapter, for the window's title
    int capture_scale = 0;  // F12 screenshots and F10 recordings at 4:3, N x 320x240
    // When another monitor shows the adapter already, end at once (status
    // 0) instead of showing it a second time: a program's own monitor.
    bool give_way = false;
};

// Claims the adapter for a monitor before it opens a window, so that a
// program attaching meanwhile opens none of its own; the adapter counts as
// shown (Role::Monitor) once the window is up.
// Runs until the window is closed (Esc, the close button, SIGINT/SIGTERM)
// or the adapter file is removed or replaced.  SIGUSR1 says that the run
// it shows is over: the title then says "finished, Esc closes".
// Returns an exit status; throws std::runtime_error for an adapter or a
// window that cannot be opened.
int run_monitor(const MonitorOptions& options);

}  // namespace vga
