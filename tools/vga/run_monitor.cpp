/*
 * Runs the sibling vga program as a monitor child and ties its life to a RunMonitor object.
 * start() hands one out only after the child holds the adapter's Monitor lock, so close_after()
 * and hold() work on a monitor that did come up. Both of them note the end signals while they wait
 * and pass them to the child's process group, which the terminal's own Ctrl-C does not reach.
 */
#include "tools/vga/run_monitor.h"

#include <signal.h>
#include <unistd.h>

#include <thread>

#include "platform/sibling_program.h"

namespace vga::cli {
namespace {

using namespace std::chrono_literals;

constexpr auto kCloseGrace = 2000ms;

}  // namespace

std::optional<RunMonitor> RunMonitor::start(AdapterFile& adapter, const std::string& command,
                                            std::chrono::milliseconds wait,
                                            const SignalScope& run_end) {
    const std::filesystem::path vga = sibling_program("vga");
    if (vga.empty() || access(vga.c_str(), X_OK) != 0) return std::nullopt;
    ChildSetup setup;
    setup.argv = {vga.string(), "monitor", "--adapter", std::filesystem::absolute(adapter.path()),
                  "--title",    command};
    setup.env = our_environment();
    setup.own_process_group = true;
    setup.in = setup.out = Stream::null();
    setup.err = Stream::null_unless_terminal();
    setup.only_standard_streams = true;
    setup.death_signal = SIGTERM;
    std::unique_ptr<ChildCommand> process;
    try {
        process = std::make_unique<ChildCommand>(setup);
    } catch (const CommandNotStarted&) {
        return std::nullopt;
    }
    // Only the sleeps are counted: a wait of 50 ms gives five checks and lasts at least 50 ms, and
    // a wait of zero checks nothing and returns nullopt.
    for (auto waited = 0ms; waited < wait; waited += 10ms) {
        if (adapter.lock_held(Role::Monitor)) return RunMonitor(std::move(process));
        if (process->poll()) return std::nullopt;  // no display, or no window
        if (run_end.came()) return std::nullopt;   // the run is to end
        std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;  // the process is stopped with the pointer
}

RunMonitor::~RunMonitor() {
    // A moved-from monitor holds a null pointer and has nothing to stop.
    if (process_) process_->stop(kCloseGrace);
}

// Meanwhile Ctrl-C and the like close the window, so that the run still
// ends in order (its temporary adapter removed).
void RunMonitor::close_after(std::chrono::milliseconds linger) {
    SignalScope signals(kEndSignals, SignalScope::Action::Note);
    signals.forward_to_group(process_->pid());
    if (!process_->wait_for(linger)) process_->stop(kCloseGrace);
}

void RunMonitor::hold() {
    SignalScope signals(kEndSignals, SignalScope::Action::Note);
    signals.forward_to_group(process_->pid());
    process_->signal(SIGUSR1);
    // No time limit here, unlike close_after().
    process_->wait();
}

}  // namespace vga::cli
