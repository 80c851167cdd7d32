// vga run: run a command attached to an adapter, optionally recording every
// frame it shows.  Its own options are read by hand, up to `--` or the first
// word that is not one of them; everything from there on is the command,
// byte for byte.

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "adapter/adapter_file.h"
#include "adapter/shared_state.h"
#include "frontends/recorder/adapter_target.h"
#include "frontends/recorder/frame_sink.h"
#include "frontends/recorder/progress_line.h"
#include "frontends/recorder/record_run.h"
#include "lib/files/output_file.h"
#include "lib/process/group_watchdog.h"
#include "lib/process/signal_scope.h"
#include "lib/render/aspect_capture.h"
#include "tools/vga/commands.h"
#include "tools/vga/recording_sink.h"
#include "tools/vga/run_monitor.h"
#include "tools/vga/run_title.h"
#include "tools/vga/temp_adapter.h"
#include "tools/vga/unseen_run_hint.h"
#include "version/version_text.h"

namespace vga::cli {
namespace {

constexpr const char* kUsage =
    "Usage: vga run [--adapter PATH] [--clock virtual|paced|live] [--window] [--hold]\n"
    "               [--record TARGET [--scale N] [--format ENDING]] [--] COMMAND [ARG...]\n";
std::string help() {
    return "Run COMMAND attached to an adapter and wait for it; its exit status is vga run's.\n"
           "  --adapter PATH  adapter state file (default: a fresh temporary one)\n"
           "  --clock CLOCK   virtual (as fast as possible), paced (70.086 Hz, frame-exact) or "
           "live\n"
           "                  (follows the wall clock); default virtual when recording a fresh\n"
           "                  adapter, else paced; a named adapter keeps its own\n"
           "  --record TARGET every frame, into the kind of file its ending names (any case):\n" +
           target_help() +
           "  --format ENDING with --record -: standard output takes the recording as FILE.ENDING\n"
           "                  (one that streams); the command's standard output goes to stderr\n"
           "  --scale N       PNG, APNG and GIF recordings at 4:3, N times 320x240 (4: 1280x960)\n"
           "  --window        show the run in a monitor window that closes a second after it\n"
           "  --hold          a window (as --window) kept open after the run until it is closed\n"
           "  --version       print the version\n"
           "Everything after --, or from the first word that is not an option, is the command.\n";
}

// Misuse of vga run itself: exit status 2.
class Misuse : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct RunArgs {
    std::string adapter;
    std::optional<Clock> clock;
    std::string record;
    bool recording = false;  // --record given, even with an empty target
    int scale = 0;
    std::string format;
    bool window = false;
    bool hold = false;
    bool help = false;
    bool version = false;
    std::vector<std::string> command;
};

int parse_scale(const std::string& text) {
    int scale = 0;
    char rest = 0;
    if (std::sscanf(text.c_str(), "%d%c", &scale, &rest) != 1 || scale < 1 ||
        scale > kMaxCaptureScale)
        throw Misuse("--scale: '" + text + "' is not a whole number from 1 to " +
                     std::to_string(kMaxCaptureScale));
    return scale;
}

SinkOptions sink_options(const RunArgs& args) {
    SinkOptions options;
    options.scale = args.scale;
    options.format = args.format;
    return options;
}

RunArgs parse(int argc, char** argv) {
    RunArgs args;
    int i = 0;
    // "--name VALUE" or "--name=VALUE"; an empty value is none.
    auto value = [&](std::string_view word, std::string_view name) -> std::optional<std::string> {
        std::optional<std::string> found;
        if (word == name) {
            // "--adapter -- true" forgot the value; it does not name a file "--".
            if (i + 1 >= argc || std::string_view(argv[i + 1]).starts_with("--"))
                throw Misuse("option '" + std::string(name) + "' needs a value");
            found = argv[++i];
        } else if (word.starts_with(name) && word.size() > name.size() &&
                   word[name.size()] == '=') {
            found = std::string(word.substr(name.size() + 1));
        } else {
            return std::nullopt;
        }
        if (found->empty()) throw Misuse("option '" + std::string(name) + "' needs a value");
        return found;
    };
    for (; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--") {
            ++i;
            break;
        }
        if (word.empty() || word[0] != '-') break;
        if (word == "--window") {
            args.window = true;
        } else if (word == "--hold") {
            args.hold = args.window = true;
        } else if (word == "--help" || word == "-h") {
            args.help = true;
            return args;
        } else if (word == "--version") {
            args.version = true;
            return args;
        } else if (auto path = value(word, "--adapter")) {
            args.adapter = *path;
        } else if (auto target = value(word, "--record")) {
            args.record = *target;
            args.recording = true;
        } else if (auto format = value(word, "--format")) {
            args.format = *format;
        } else if (auto scale = value(word, "--scale")) {
            args.scale = parse_scale(*scale);
        } else if (auto name = value(word, "--clock")) {
            args.clock = parse_clock(*name);
            if (!args.clock) throw Misuse("--clock: '" + *name + "' is not virtual, paced or live");
        } else {
            throw Misuse("unknown option '" + std::string(word) + "'");
        }
    }
    for (; i < argc; ++i) args.command.emplace_back(argv[i]);
    if (args.command.empty()) throw Misuse("no COMMAND given");
    if (args.recording) {
        check_target(args.record, sink_options(args));
    } else if (args.scale) {
        throw Misuse("--scale applies to recordings (--record TARGET)");
    } else if (!args.format.empty()) {
        throw Misuse("--format applies to recordings to standard output (--record -)");
    }
    return args;
}

// `held` has the signals that end a run; `started` is set when the command
// is about to start.
int run_held(const RunArgs& args, SignalScope& held, bool& started) {
    std::optional<TempAdapterPath> temp;
    if (args.adapter.empty()) temp.emplace();
    AdapterFile adapter =
        AdapterFile::open(temp ? temp->path() : std::filesystem::path(args.adapter));
    if (!args.record.empty()) refuse_adapter_target(args.record, adapter);

    // A fresh adapter recording headless runs as fast as it can; otherwise
    // real time.  A named adapter keeps its clock unless told.
    std::optional<Clock> clock = args.clock;
    // A window shows the run in real time, on any adapter.
    if (!clock && (temp || args.window))
        clock = args.record.empty() || args.window ? Clock::Paced : Clock::Virtual;
    if (clock) adapter.state().clock = static_cast<std::uint8_t>(*clock);

    std::unique_ptr<FrameSink> sink;
    if (args.recording) sink = make_recording_sink("vga run", args.record, sink_options(args));
    held.hold();
    if (const int sig = held.came()) return 128 + sig;
    // Should vga run be killed outright, the command's group is stopped and
    // what would have been removed on the way out is removed.
    std::vector<std::filesystem::path> leftovers;
    if (temp) leftovers.push_back(temp->folder());
    if (sink && !sink->partial_file().empty()) leftovers.push_back(sink->partial_file());
    GroupWatchdog watchdog(leftovers);

    std::optional<RunMonitor> monitor;
    if (args.window && !adapter.lock_held(Role::Monitor)) {
        monitor =
            RunMonitor::start(adapter, run_title(args.command), std::chrono::seconds(5), held);
        if (!monitor && !held.came())
            std::fprintf(stderr, "vga run: --window: no monitor window came up; running without\n");
    }
    if (const int sig = held.came()) return 128 + sig;

    std::optional<UnseenRunHint> unseen;
    if (!sink && !monitor && !adapter.lock_held(Role::Monitor) &&
        static_cast<Clock>(adapter.state().clock) != Clock::Virtual)
        unseen.emplace(adapter);

    RunOptions options;
    options.argv = args.command;
    // The recording has standard output to itself.
    options.stdout_to_stderr = args.record == "-";
    options.watchdog = &watchdog;
    started = true;
    ProgressLine progress = ProgressLine::for_stderr(shown_target(args.record));
    if (sink) options.on_frame = [&progress](std::uint64_t frames) { progress.update(frames); };
    const int status = record_run(adapter, options, sink.get());
    unseen.reset();
    progress.finish();
    if (sink) std::fprintf(stderr, "vga run: recorded to %s\n", shown_target(args.record).c_str());
    if (monitor) {
        if (args.hold)
            monitor->hold();
        else
            monitor->close_after(std::chrono::seconds(1));
    }
    return status;
}

int run(const RunArgs& args) {
    // A signal to end the run ends it in order: before the command starts
    // it ends the run (cutting short a wait such as a FIFO's for a reader),
    // and from the sink's start on it waits until the command can take it.
    // Made first so that it goes last, after the temporary adapter.
    SignalScope held(kEndSignals, SignalScope::Action::Interrupt);
    bool started = false;
    try {
        return run_held(args, held, started);
    } catch (const std::exception&) {
        if (const int sig = held.came(); sig && !started) return 128 + sig;
        throw;
    }
}

}  // namespace

int run_main(int argc, char** argv) {
    // A recording grown past the file size limit, or a FIFO target whose
    // reader went away, is a write error to report (and ffmpeg, inheriting
    // this, says so too), not the death of vga run.  The command itself
    // starts with every signal at its default.
    const SignalScope writes = ignore_write_signals();
    try {
        const RunArgs args = parse(argc, argv);
        if (args.help) {
            std::fputs(kUsage, stdout);
            std::fputs(help().c_str(), stdout);
            return 0;
        }
        if (args.version) {
            std::printf("%s\n", version_text("vga").c_str());
            return 0;
        }
        return run(args);
    } catch (const Misuse& misuse) {
        std::fprintf(stderr, "vga run: %s\n%s", misuse.what(), kUsage);
        return 2;
    } catch (const TargetError& misuse) {
        std::fprintf(stderr, "vga run: %s\n%s", misuse.what(), kUsage);
        return 2;
    } catch (const CommandNotStarted& failed) {
        std::fprintf(stderr, "vga run: %s\n", failed.what());
        return failed.status();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vga run: %s\n", error.what());
        return 1;
    }
}

void add_run_command(CLI::App& app, int&) {
    // Listed for `vga --help`; main() hands `vga run` to run_main before parsing.
    app.add_subcommand("run",
                       "Run COMMAND attached to an adapter (vga run [options] -- COMMAND "
                       "[ARG...]; vga run --help)");
}

}  // namespace vga::cli
