// vga monitor: a window showing the adapter.
#include <cstdio>
#include <memory>

#include "adapter/adapter_file.h"
#include "frontends/monitor/monitor.h"
#include "lib/render/aspect_capture.h"
#include "tools/vga/commands.h"

namespace vga::cli {
namespace {

constexpr const char* kSummary = "Show the adapter in a window, as a screen would";
// The figures follow from the mode: 320:200 is 1.6, and 1.6 / (4/3) makes pixels 1.2 times taller
// than wide. At 60 Hz, 10.086 of 70.086 frames a second are skipped, about one in seven.
constexpr const char* kDetails =
    "320x200 is stretched to 4:3 (pixels 1.2 times taller than wide) with sharp scaling; text\n"
    "mode shows the 80x25 text screen.  The window keeps the last picture after the program\n"
    "ends.\n"
    "Every retrace's frame is shown once, as it arrives.  On a display that refreshes slower\n"
    "than 70.086 Hz, each refresh shows the newest frame and those in between are skipped,\n"
    "spread evenly (at 60 Hz one frame in seven).\n"
    "Keys: F11 or Alt+Enter fullscreen, F12 screenshot (vga-FRAME.png in the current folder),\n"
    "F10 starts and stops a recording (vga-recording-N.gif in $XDG_VIDEOS_DIR/vga, else the\n"
    "current folder), Esc closes.";

// Accepts exactly three conversions: "1280x960" yields 3, while "1280x960p" fills `rest` and
// yields 4, and "1280" yields 1. The outputs may already be written when this returns false, so
// the caller must not use them then.
bool parse_size(const std::string& text, int& width, int& height) {
    char x = 0, rest = 0;
    return std::sscanf(text.c_str(), "%d%c%d%c", &width, &x, &height, &rest) == 3 &&
           (x == 'x' || x == 'X') && width > 0 && height > 0;
}

}  // namespace

void add_monitor_command(CLI::App& app, int& status) {
    auto* cmd = app.add_subcommand("monitor", kSummary);
    cmd->footer(kDetails);
    struct Options {
        std::string adapter;
        std::string size;
        bool square = false;
        MonitorOptions monitor;
    };
    auto opt = std::make_shared<Options>();
    add_adapter_option(*cmd, opt->adapter);
    cmd->add_flag("--square", opt->square, "square pixels (320x200 at 8:5) instead of 4:3");
    cmd->add_flag("--crt", opt->monitor.window.scanlines, "darken the gaps between scan lines");
    cmd->add_flag("--fullscreen", opt->monitor.window.fullscreen, "start fullscreen");
    cmd->add_option("--size", opt->size, "window size WIDTHxHEIGHT (default: suits the display)");
    cmd->add_flag("--stats", opt->monitor.stats, "report presented and skipped frames on exit");
    cmd->add_option("--title", opt->monitor.title, "what runs on the adapter, for the title");
    cmd->add_flag("--give-way", opt->monitor.give_way,
                  "end at once when another monitor shows the adapter already");
    add_scale_option(*cmd, opt->monitor.capture_scale, "F12 screenshots and F10 recordings");
    cmd->callback([opt, &status] {
        MonitorOptions options = opt->monitor;
        if (!opt->size.empty() &&
            !parse_size(opt->size, options.window.width, options.window.height))
            throw CLI::ValidationError("--size",
                                       opt->size + ": expected WIDTHxHEIGHT, e.g. 1280x960");
        options.window.aspect = opt->square ? Aspect::Square : Aspect::FourThree;
        options.adapter = opt->adapter;
        status = run_monitor(options);
    });
}

}  // namespace vga::cli
