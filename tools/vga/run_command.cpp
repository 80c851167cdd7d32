// vga run: run a command attached to an adapter, optionally recording every
// frame it shows.  Its own options go through CLI11, up to `--` or the first
// word that is not one of them; everything from there on is the command,
// byte for byte.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

#include "adapter/adapter_file.h"
#include "adapter/key_script.h"
#include "adapter/keyboard.h"
#include "adapter/shared_state.h"
#include "frontends/recorder/adapter_target.h"
#include "frontends/recorder/frame_sink.h"
#include "frontends/recorder/progress_line.h"
#include "frontends/recorder/record_run.h"
#include "lib/files/output_file.h"
#include "lib/process/group_watchdog.h"
#include "lib/process/signal_scope.h"
#include "tools/vga/commands.h"
#include "tools/vga/recording_sink.h"
#include "tools/vga/run_monitor.h"
#include "tools/vga/run_title.h"
#include "tools/vga/temp_adapter.h"
#include "tools/vga/unseen_run_hint.h"
#include "version/version_text.h"

namespace vga::cli {
namespace {

// Misuse of vga run itself: exit status 2.
class Misuse : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct RunArgs {
    std::string adapter;
    std::optional<Clock> clock;
    std::string record;
    bool recording = false;  // --record given
    std::string format;
    int scale = 0;
    bool window = false;
    bool hold = false;
    std::vector<ScriptedKey> keys;
    std::vector<std::string> command;
};

// The usage line names the command that follows the options.
class RunFormatter : public CLI::Formatter {
  public:
    std::string make_usage(const CLI::App*, std::string) const override {
        return "Usage: vga run [OPTIONS] [--] COMMAND [ARG...]\n";
    }
};

// An empty value (an unset variable, say) is a mistake, not "none".
const CLI::Validator kNotEmpty(
    [](const std::string& text) { return text.empty() ? std::string("needs a value") : ""; }, "");

void add_run_options(CLI::App& cmd, RunArgs& args) {
    cmd.formatter(std::make_shared<RunFormatter>());
    cmd.add_option("--adapter", args.adapter, "adapter state file (default: a fresh temporary one)")
        ->type_name("PATH")
        ->check(kNotEmpty);
    cmd.add_option_function<std::string>(
           "--clock", [&args](const std::string& name) { args.clock = parse_clock(name); },
           "virtual, paced or live (below)")
        ->type_name("CLOCK")
        ->check(CLI::Validator(
            [](const std::string& name) {
                return parse_clock(name) ? std::string()
                                         : "'" + name + "' is not virtual, paced or live";
            },
            ""));
    cmd.add_option("--record", args.record,
                   "every frame, into the kind of file its ending names (below)")
        ->type_name("TARGET")
        ->check(kNotEmpty)
        ->each([&args](const std::string&) { args.recording = true; });
    cmd.add_option("--format", args.format,
                   "with --record -: the ending (one that streams) standard output takes")
        ->type_name("ENDING");
    add_scale_option(cmd, args.scale);
    cmd.add_flag("--window", args.window,
                 "show the run in a monitor window that closes a second after it");
    cmd.add_flag("--hold", args.hold,
                 "a window (as --window) kept open after the run until it is closed");
    cmd.add_option_function<std::string>(
           "--keys",
           [&args](const std::string& script) {
               try {
                   args.keys = parse_key_script(script);
               } catch (const KeyScriptError& e) {
                   throw CLI::ValidationError("--keys", e.what());
               }
           },
           "keys pressed as retraces of the run begin (below)")
        ->type_name("SCRIPT");
    cmd.set_version_flag("--version", vga_version_text());
    cmd.footer(
        "CLOCK: virtual runs as fast as it can, paced at 70.086 Hz frame-exact, live follows\n"
        "the wall clock.  Default: virtual when recording a fresh adapter, else paced; a\n"
        "named adapter keeps its own.\n"
        "TARGET, by its ending in any case:\n" +
        target_help() +
        "With --record - the command's standard output goes to standard error.\n"
        "SCRIPT: FRAME:KEY[,FRAME:KEY...], frames in order, each key pressed as retrace FRAME\n"
        "of the run begins (0: before it starts) and released at the next; KEY one of\n" +
        key_name_list() +
        " (any case).\n"
        "Everything after --, or from the first word that is not an option, is the command,\n"
        "byte for byte.");
}

// Where the command begins: after "--", or at the first word that is not
// an option of vga run nor the value of one.  A value that looks like
// "--" is no value: "--adapter -- true" forgot it.
int command_start(const CLI::App& cmd, int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--") return i;
        if (word.size() < 2 || word[0] != '-') return i;
        if (word.find('=') != std::string_view::npos) continue;
        const CLI::Option* option = cmd.get_option_no_throw(std::string(word));
        if (option && option->get_type_size() > 0 && i + 1 < argc &&
            !std::string_view(argv[i + 1]).starts_with("--"))
            ++i;
    }
    return argc;
}

SinkOptions sink_options(const RunArgs& args) {
    SinkOptions options;
    options.scale = args.scale;
    options.format = args.format;
    return options;
}

// Reads vga run's options into `args`; the command is everything after them.
void parse(CLI::App& cmd, RunArgs& args, int argc, char** argv) {
    const int start = command_start(cmd, argc, argv);
    // CLI11 takes the words in reverse order, the program's name first.
    std::vector<std::string> options(argv, argv + start);
    std::reverse(options.begin(), options.end());
    cmd.parse(options);
    const int first = start < argc && std::string_view(argv[start]) == "--" ? start + 1 : start;
    args.command.assign(argv + first, argv + argc);
    if (args.hold) args.window = true;
    if (args.command.empty()) throw Misuse("no COMMAND given");
    if (args.recording) {
        check_target(args.record, sink_options(args));
    } else if (args.scale) {
        throw Misuse("--scale applies to recordings (--record TARGET)");
    } else if (!args.format.empty()) {
        throw Misuse("--format applies to recordings to standard output (--record -)");
    }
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
    // The script belongs to this run: none clears what an earlier run left.
    if (!adapter.lock_held(Role::Driver)) start_key_script(adapter.state(), args.keys);

    // Should vga run be killed outright, even while a FIFO target waits for
    // its reader, the command's group is stopped and what would have been
    // removed on the way out is removed.
    std::vector<std::filesystem::path> leftovers;
    if (temp) leftovers.push_back(temp->folder());
    GroupWatchdog watchdog(leftovers);
    std::unique_ptr<FrameSink> sink;
    if (args.recording) sink = make_recording_sink("vga run", args.record, sink_options(args));
    if (sink && !sink->partial_file().empty()) watchdog.remove_too(sink->partial_file());
    held.hold();
    if (const int sig = held.came()) return 128 + sig;

    std::optional<RunMonitor> monitor;
    if (args.window && !adapter.lock_held(Role::Monitor)) {
        monitor =
            RunMonitor::start(adapter, run_title(args.command), std::chrono::seconds(5), held);
        if (!monitor && !held.came())
            std::fprintf(stderr, "vga run: --window: %s; running without a window\n",
                         std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")
                             ? "no monitor window came up"
                             : "no display (DISPLAY and WAYLAND_DISPLAY are unset)");
    }
    if (const int sig = held.came()) return 128 + sig;

    std::optional<UnseenRunHint> unseen;
    // A run asked to show in a window has been told why it does not.
    if (!sink && !monitor && !args.window && !adapter.lock_held(Role::Monitor) &&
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
        // A reader of the recording that stopped early ended the run, quietly.
        if (recording_reader_left(args.record)) return 128 + SIGPIPE;
        throw;
    }
}

}  // namespace

int run_main(int argc, char** argv) {
    // A recording grown past the file size limit, or a FIFO target whose
    // reader went away, is a write error to report, not the death of vga
    // run.  The command itself starts with every signal at its default.
    const SignalScope writes = ignore_write_signals();
    CLI::App cmd{
        "Run COMMAND attached to an adapter and wait for it; its exit status is vga run's.",
        "vga run"};
    RunArgs args;
    add_run_options(cmd, args);
    const auto misuse = [](const std::string& what) {
        std::fprintf(stderr, "vga run: %s\nTry 'vga run --help' for more information.\n",
                     what.c_str());
        return 2;
    };
    try {
        parse(cmd, args, argc, argv);
        return run(args);
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0) return cmd.exit(error);  // --help, --version
        return misuse(error.what());
    } catch (const Misuse& error) {
        return misuse(error.what());
    } catch (const TargetError& error) {
        return misuse(error.what());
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
