#include "frontends/recorder/record_run.h"

#include <signal.h>
#include <unistd.h>

#include <optional>

#include "adapter/frame_stream.h"
#include "adapter/shared_state.h"
#include "frontends/recorder/end_wake.h"
#include "lib/process/signal_scope.h"

extern char** environ;

namespace vga {
namespace {

using namespace std::chrono_literals;

// How long a command that must stop (its recording failed) gets for SIGTERM.
constexpr auto kStopGrace = 1000ms;

// Our environment with the adapter named and, unless allowed, no monitor.
std::vector<std::string> child_environment(const AdapterFile& adapter, bool allow_monitor) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        if (entry.starts_with("VGA_ADAPTER=")) continue;
        if (!allow_monitor && entry.starts_with("VGA_NO_MONITOR=")) continue;
        env.emplace_back(entry);
    }
    env.push_back("VGA_ADAPTER=" + std::filesystem::absolute(adapter.path()).string());
    if (!allow_monitor) env.emplace_back("VGA_NO_MONITOR=1");
    return env;
}

}  // namespace

int record_run(AdapterFile& adapter, const RunOptions& options, FrameSink* sink) {
    std::optional<FrameReader> reader;
    std::optional<Recording> recording;
    if (sink) {
        reader.emplace(adapter, FrameReader::Mode::EveryFrame);
        recording.emplace(std::vector<FrameSink*>{sink}, snapshot(adapter.state()));
        recording->set_command(options.argv);
    }
    auto take = [&](const Frame& frame) {
        recording->add(frame);
        if (options.on_frame) options.on_frame(recording->frames());
    };

    // Held until the command can take them.
    SignalScope signals(kEndSignals, SignalScope::Action::Note);
    signals.hold();
    // The command runs in a group of its own, so that it and whatever it
    // starts are signalled together; it has the terminal meanwhile.
    ChildSetup setup;
    setup.argv = options.argv;
    setup.env = child_environment(adapter, options.allow_monitor);
    setup.out = options.stdout_to_stderr ? Stream::descriptor(STDERR_FILENO)
                                         : Stream::file(options.stdout_path);
    setup.err = Stream::file(options.stderr_path);
    setup.own_process_group = true;
    setup.take_terminal = true;
    // Whatever kills this process, the command does not run on without it:
    // the command itself gets a signal, and the watchdog stops its group.
    setup.death_signal = SIGKILL;
    std::optional<GroupWatchdog> own_watchdog;
    GroupWatchdog* watchdog = options.watchdog;
    if (!watchdog) watchdog = &own_watchdog.emplace();
    ChildCommand child(setup);
    watchdog->watch(child.pid());
    signals.forward_to_group(child.pid());

    int status = 0;
    if (!sink) {
        status = child.wait();
        signals.drop();
        return status;
    }
    try {
        const EndWake wake(child.pidfd(), adapter.state().frame_signal);
        std::optional<int> ended;
        while (!(ended = child.poll()) && !reader->lost_from()) {
            while (auto frame = reader->next(50ms, &wake.ended())) take(*frame);
        }
        if (const auto lost = reader->lost_from()) {
            // A recording with a gap is no recording of the run: the frames
            // before are kept, and the run fails as a failed recording does.
            sink->finish();
            throw ShowLost(*lost);
        }
        status = *ended;
        signals.drop();
        while (auto frame = reader->next(0ms)) take(*frame);
        const Frame display = snapshot(adapter.state());
        if (const std::optional<Frame> last = recording->ending(display)) take(*last);
        recording->finish();
    } catch (...) {
        signals.drop();
        child.stop(kStopGrace);
        throw;
    }
    return status;
}

}  // namespace vga
