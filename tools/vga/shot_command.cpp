// vga shot: the screen as it stands, as a paletted PNG.
#include <cstdio>
#include <memory>

#include "adapter_file.h"
#include "aspect_capture.h"
#include "commands.h"
#include "frame_stream.h"
#include "png_file.h"

namespace vga::cli {

void add_shot_command(CLI::App& app, int& status) {
    auto* cmd = app.add_subcommand("shot", "Save the screen as it stands to a PNG file");
    struct Options {
        std::string adapter;
        std::string file;
        int scale = 0;
    };
    auto opt = std::make_shared<Options>();
    add_adapter_option(*cmd, opt->adapter);
    cmd->add_option("file", opt->file, "the PNG file to write")->required();
    cmd->add_option("--scale", opt->scale,
                    "write the screen at 4:3, N times 320x240 (4: 1280x960), sharp pixels")
        ->check(CLI::Range(1, kMaxCaptureScale));
    cmd->callback([opt, &status] {
        AdapterFile adapter = AdapterFile::open_existing(opt->adapter);
        write_capture(opt->file, snapshot(adapter.state()), opt->scale);
        std::printf("%s\n", opt->file.c_str());
        status = 0;
    });
}

}  // namespace vga::cli
