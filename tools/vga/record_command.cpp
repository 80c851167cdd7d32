// vga record: whatever an adapter shows, from now on, into any target that
// vga run --record takes.

#include <cstdio>
#include <memory>

#include "adapter/adapter_file.h"
#include "frontends/recorder/adapter_target.h"
#include "frontends/recorder/frame_sink.h"
#include "frontends/recorder/progress_line.h"
#include "frontends/recorder/record_adapter.h"
#include "lib/files/output_file.h"
#include "lib/process/signal_scope.h"
#include "tools/vga/commands.h"
#include "tools/vga/recording_sink.h"

namespace vga::cli {
namespace {

// "140 frames recorded to x.gif", and the images the file holds when a
// frame is not one image each.
std::string recorded(std::uint64_t frames, const FrameSink& sink, const std::string& target) {
    // 1 gives "1 frame", while 0 and 140 give "frames". A sink that reports 12 images for 140
    // frames adds " as 12 images".
    std::string text = std::to_string(frames) + (frames == 1 ? " frame" : " frames") +
                       " recorded to " + shown_target(target);
    if (const std::optional<std::uint64_t> images = sink.images())
        text += " as " + std::to_string(*images) + (*images == 1 ? " image" : " images");
    return text;
}

}  // namespace

void add_record_command(CLI::App& app, int& status) {
    auto* cmd = app.add_subcommand(
        "record", "Record what the adapter shows from now on, until Ctrl-C or --frames N");
    cmd->footer("TARGET, by its ending in any case (as for vga run --record):\n" + target_help() +
                "With TARGET - and --format ENDING (one that streams), standard output takes it.\n"
                "Ctrl-C (or SIGTERM, SIGHUP) ends the recording and finishes the file.  The\n"
                "adapter must exist.");
    struct Options {
        std::string adapter;
        std::string target;
        std::uint64_t frames = 0;
        SinkOptions sink;
    };
    auto opt = std::make_shared<Options>();
    add_adapter_option(*cmd, opt->adapter);
    cmd->add_option("target", opt->target, "where the frames go")->required();
    cmd->add_option("--frames", opt->frames, "stop after N frames (default: at Ctrl-C)")
        ->check(CLI::Validator(
            [](const std::string& text) -> std::string {
                const bool whole = !text.empty() && text.size() <= 19 &&
                                   text.find_first_not_of("0123456789") == std::string::npos;
                if (whole && text.find_first_not_of('0') != std::string::npos) return {};
                return "'" + text + "' is not a whole number of frames, 1 or more";
            },
            "N"));
    cmd->add_option("--format", opt->sink.format,
                    "with TARGET -: the ending whose format standard output takes");
    add_scale_option(*cmd, opt->sink.scale);
    cmd->callback([opt, &status] {
        const SignalScope writes = ignore_write_signals();
        check_target(opt->target, opt->sink);
        // From here on a signal ends the recording and no longer the process.
        const SignalScope stop({SIGINT, SIGTERM, SIGHUP}, SignalScope::Action::Interrupt);
        AdapterFile adapter = AdapterFile::open_existing(opt->adapter);
        refuse_adapter_target(opt->target, adapter);
        std::unique_ptr<FrameSink> sink;
        try {
            sink = make_recording_sink("vga record", opt->target, opt->sink);
        } catch (const std::exception&) {
            // A signal cut the wait for a FIFO's reader short: stopped, not failed.
            if (const int sig = stop.came()) {
                status = 128 + sig;
                return;
            }
            throw;
        }
        ProgressLine progress = ProgressLine::for_stderr(shown_target(opt->target));
        RecordOptions options;
        options.frames = opt->frames;
        options.on_frame = [&progress](std::uint64_t frames) { progress.update(frames); };
        // A reader of standard output that stopped early (`| head -c 100`)
        // ends the recording, quietly, as GNU tools end.
        const auto reader_gone = [&] { return recording_reader_left(opt->target); };
        options.still_wanted = [&] { return !reader_gone(); };
        try {
            const std::uint64_t frames = record_adapter(adapter, *sink, stop, options);
            progress.finish();
            if (reader_gone()) {
                status = 128 + SIGPIPE;
                return;
            }
            std::fprintf(stderr, "vga record: %s\n", recorded(frames, *sink, opt->target).c_str());
            status = 0;
        } catch (const RecordingCutShort& cut) {
            // Finished, but not all the show: said, and a failure.
            progress.finish();
            std::fprintf(stderr, "vga record: %s\nvga record: %s\n",
                         recorded(cut.frames(), *sink, opt->target).c_str(), cut.what());
            status = 1;
        } catch (const std::exception&) {
            if (!reader_gone()) throw;
            progress.finish();
            status = 128 + SIGPIPE;
        }
    });
}

}  // namespace vga::cli
