// vga shot: the screen as it stands, as a paletted PNG.
#include <cstdio>
#include <memory>

#include "adapter_file.h"
#include "commands.h"
#include "frame_stream.h"
#include "png_file.h"

namespace vga::cli {

void add_shot_command(CLI::App& app, int& status) {
    auto* cmd = app.add_subcommand("shot", "Save the screen as it stands to a PNG file");
    struct Options {
        std::string adapter;
        std::string file;
    };
    auto opt = std::make_shared<Options>();
    add_adapter_option(*cmd, opt->adapter);
    cmd->add_option("file", opt->file, "the PNG file to write")->required();
    cmd->callback([opt, &status] {
        AdapterFile adapter = AdapterFile::open_existing(opt->adapter);
        write_png(opt->file, render(snapshot(adapter.state())));
        std::printf("%s\n", opt->file.c_str());
        status = 0;
    });
}

}  // namespace vga::cli
