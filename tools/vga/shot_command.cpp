// vga shot: the screen as it stands, as a paletted PNG.
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "adapter/adapter_file.h"
#include "adapter/frame_stream.h"
#include "lib/files/output_file.h"
#include "lib/png/png_file.h"
#include "lib/process/signal_scope.h"
#include "lib/render/aspect_capture.h"
#include "tools/vga/commands.h"

namespace vga::cli {
namespace {

// A PNG can go to a name ending in .png (any case), to standard output ("-"), or into a device
// or FIFO that exists; another ending would get PNG bytes under a name that promises otherwise.
std::string check_png_target(const std::string& file) {
    if (lower_ending(file) == ".png" || written_in_place(file)) return {};
    return "vga shot writes PNG: name the file .png, or '-' for standard output";
}

}  // namespace

void add_shot_command(CLI::App& app, int& status) {
    auto* cmd = app.add_subcommand("shot", "Save the screen as it stands to a PNG file");
    struct Options {
        std::string adapter;
        std::string file;
        int scale = 0;
    };
    auto opt = std::make_shared<Options>();
    add_adapter_option(*cmd, opt->adapter);
    cmd->add_option("file", opt->file, "the PNG file to write ('-': standard output)")
        ->required()
        ->check(CLI::Validator(check_png_target, "FILE.png"));
    add_scale_option(*cmd, opt->scale, "the screen with sharp pixels");
    cmd->callback([opt, &status] {
        // Past the file size limit the write fails with a reason to report.
        const SignalScope size_limit({SIGXFSZ}, SignalScope::Action::Ignore);
        AdapterFile adapter = AdapterFile::open_existing(opt->adapter);
        if (adapter.is_named_by(opt->file))
            throw std::runtime_error(opt->file + " is the adapter file; save the shot elsewhere");
        write_capture(opt->file, snapshot(adapter.state()), opt->scale);
        if (opt->file != "-") std::printf("%s\n", opt->file.c_str());
        status = 0;
    });
}

}  // namespace vga::cli
