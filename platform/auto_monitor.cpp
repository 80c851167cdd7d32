#include "platform/auto_monitor.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "adapter/shared_state.h"
#include "lib/process/child.h"
#include "platform/sibling_program.h"

namespace vga {
namespace {

using namespace std::chrono_literals;

bool set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

bool monitor_wanted() {
    const char* off = std::getenv("VGA_NO_MONITOR");
    if (off && *off && std::string(off) != "0") return false;
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

// Detached: the monitor neither becomes a zombie of the program nor dies
// with its terminal session.  It keeps no descriptor of the program's but a
// terminal for its messages: an inherited pipe would keep a reader of the
// program's output waiting for the window to close, and an inherited
// adapter descriptor would carry the program's driver lock.
bool spawn_detached(const std::filesystem::path& program, std::vector<std::string> args) {
    ChildSetup setup;
    setup.argv = std::move(args);
    setup.argv[0] = program.string();
    setup.env = our_environment();
    setup.in = setup.out = Stream::null();
    setup.err = Stream::null_unless_terminal();
    setup.only_standard_streams = true;
    try {
        start_detached(setup);
        return true;
    } catch (const CommandNotStarted&) {
        return false;
    }
}
}  // namespace

bool launch_monitor(AdapterFile& adapter, std::chrono::milliseconds wait) {
    // A program built elsewhere (by vga cc) finds the installed vga, or the one on PATH.
    const std::filesystem::path vga = find_program("vga", VGA_INSTALL_BINDIR);
    if (vga.empty()) return false;
    const std::string path = std::filesystem::absolute(adapter.path()).string();
    // It gives way to a monitor that shows the adapter by the time it starts.
    if (!spawn_detached(vga, {"vga", "monitor", "--give-way", "--adapter", path})) return false;
    for (auto waited = 0ms; waited < wait; waited += 10ms) {
        if (adapter.lock_held(Role::Monitor)) return true;
        std::this_thread::sleep_for(10ms);
    }
    return adapter.lock_held(Role::Monitor);
}

void open_monitor_if_wanted(AdapterFile& adapter) {
    if (!monitor_wanted() || adapter.lock_held(Role::Monitor) ||
        adapter.lock_held(Role::MonitorStarting))
        return;
    if (!launch_monitor(adapter, 1000ms)) return;
    SharedState& state = adapter.state();
    if (state.clock == static_cast<std::uint8_t>(Clock::Virtual))
        state.clock = static_cast<std::uint8_t>(Clock::Paced);
}

}  // namespace vga
