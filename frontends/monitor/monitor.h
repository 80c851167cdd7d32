// `vga monitor`: a window that shows an adapter as a screen would, from the
// frames its driver publishes, and its last state once no program drives it.
#pragma once

#include <filesystem>

#include "monitor_window.h"

namespace vga {

struct MonitorOptions {
    std::filesystem::path adapter;
    WindowOptions window;
    bool stats = false;  // report presented and skipped frames at exit
};

// Runs until the window is closed (Esc, the close button, SIGINT/SIGTERM).
// Returns an exit status; throws std::runtime_error for an adapter or a
// window that cannot be opened.
int run_monitor(const MonitorOptions& options);

}  // namespace vga
