#include "auto_monitor.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "shared_state.h"
#include "sibling_program.h"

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

// Double fork: the monitor is re-parented to init, so it neither becomes a
// zombie of the program nor dies with its terminal session.  It keeps no
// descriptor of the program's but a terminal for its messages: an inherited
// pipe would keep a reader of the program's output waiting for the window
// to close, and an inherited adapter descriptor would carry the program's
// driver lock.  Only async-signal-safe calls run between fork and exec.
bool spawn_detached(const std::filesystem::path& program, std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        setsid();
        if (fork() == 0) {
            const int null = open("/dev/null", O_RDWR);
            if (null >= 0) {
                dup2(null, STDIN_FILENO);
                dup2(null, STDOUT_FILENO);
                if (!isatty(STDERR_FILENO)) dup2(null, STDERR_FILENO);
            }
            close_range(STDERR_FILENO + 1, ~0U, 0);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        _exit(0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
}  // namespace

bool launch_monitor(AdapterFile& adapter, std::chrono::milliseconds wait) {
    const std::filesystem::path vga = sibling_program("vga");
    if (vga.empty() || access(vga.c_str(), X_OK) != 0) return false;
    const std::string path = std::filesystem::absolute(adapter.path()).string();
    if (!spawn_detached(vga, {"vga", "monitor", "--adapter", path})) return false;
    for (auto waited = 0ms; waited < wait; waited += 10ms) {
        if (adapter.lock_held(Role::Monitor)) return true;
        std::this_thread::sleep_for(10ms);
    }
    return adapter.lock_held(Role::Monitor);
}

void open_monitor_if_wanted(AdapterFile& adapter) {
    if (!monitor_wanted() || adapter.lock_held(Role::Monitor)) return;
    if (!launch_monitor(adapter, 1000ms)) return;
    SharedState& state = adapter.state();
    if (state.clock == static_cast<std::uint8_t>(Clock::Virtual))
        state.clock = static_cast<std::uint8_t>(Clock::Paced);
}

}  // namespace vga
