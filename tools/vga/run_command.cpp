// vga run: run a command attached to an adapter, optionally recording every
// frame it shows.
#include <cstdio>
#include <memory>
#include <optional>

#include "adapter_file.h"
#include "auto_monitor.h"
#include "commands.h"
#include "frame_sink.h"
#include "progress_line.h"
#include "record_run.h"
#include "shared_state.h"
#include "temp_adapter.h"

namespace vga::cli {
namespace {

struct RunArgs {
    std::string adapter;
    std::string clock;
    std::string record;
    bool window = false;
    std::vector<std::string> command;
};

int run(const RunArgs& args, std::vector<std::string> command) {
    if (!command.empty() && command.front() == "--") command.erase(command.begin());
    if (command.empty())
        throw CLI::ValidationError("run",
                                   "no COMMAND given (vga run [options] -- COMMAND [ARG...])");

    std::optional<TempAdapterPath> temp;
    if (args.adapter.empty()) temp.emplace();
    AdapterFile adapter =
        AdapterFile::open(temp ? temp->path() : std::filesystem::path(args.adapter));

    // A fresh adapter recording headless runs as fast as it can; otherwise
    // real time.  A named adapter keeps its clock unless told.
    std::optional<Clock> clock = parse_clock(args.clock);
    // A window shows the run in real time, on any adapter.
    if (!clock && (temp || args.window))
        clock = args.record.empty() || args.window ? Clock::Paced : Clock::Virtual;
    if (clock) adapter.state().clock = static_cast<std::uint8_t>(*clock);
    if (args.window && !adapter.lock_held(Role::Monitor) &&
        !launch_monitor(adapter, std::chrono::seconds(5)))
        std::fprintf(stderr, "vga: --window: no monitor window came up; running without\n");

    std::unique_ptr<FrameSink> sink;
    if (!args.record.empty()) sink = make_sink(args.record);

    RunOptions options;
    options.argv = std::move(command);
    ProgressLine progress = ProgressLine::for_stderr(args.record);
    if (sink) options.on_frame = [&progress](std::uint64_t frames) { progress.update(frames); };
    const int status = record_run(adapter, options, sink.get());
    progress.finish();
    if (sink) std::fprintf(stderr, "vga: recorded to %s\n", args.record.c_str());
    return status;
}

}  // namespace

void add_run_command(CLI::App& app, int& status) {
    auto* cmd = app.add_subcommand(
        "run", "Run COMMAND attached to an adapter (vga run [options] -- COMMAND [ARG...])");
    auto opt = std::make_shared<RunArgs>();
    cmd->add_option("--adapter", opt->adapter,
                    "adapter state file (default: a fresh temporary one)");
    cmd->add_option("--clock", opt->clock,
                    "retrace clock: virtual (as fast as possible), paced (70.086 Hz, frame-exact), "
                    "live (follows the wall clock); default virtual when recording a fresh "
                    "adapter, else paced")
        ->check(CLI::IsMember({"virtual", "paced", "live"}));
    cmd->add_option(
        "--record", opt->record,
        "record every frame: DIR/ (numbered PNGs), FILE.png (the last frame), FILE.gif, "
        "FILE.mp4 or FILE.webm (1600x1200), FILE.mkv or FILE.avi (lossless), FILE.txt (a "
        "digest line a frame)");
    cmd->add_flag("--window", opt->window,
                  "show the run in a monitor window (clock paced unless --clock says otherwise)");
    cmd->add_option("command", opt->command, "the command and its arguments, after --");
    // Everything from the command on is the command's, dashes and all.
    cmd->prefix_command();
    cmd->callback([opt, cmd, &status] {
        std::vector<std::string> command = opt->command;
        for (const std::string& arg : cmd->remaining()) command.push_back(arg);
        status = run(*opt, command);
    });
}

}  // namespace vga::cli
