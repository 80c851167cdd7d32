// vga img: hands its arguments to the picture converter, a separate
// executable (it carries its own licence): the one beside this vga, else the
// installed one, else the first on PATH.
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "lib/process/child.h"
#include "platform/sibling_program.h"
#include "tools/vga/commands.h"

namespace vga::cli {

void add_img_command(CLI::App& app) {
    // Listed for vga --help; main() hands the arguments over before parsing.
    app.add_subcommand("img", "Convert images to picture files and back (vga img --help)");
}

int img_main(int argc, char** argv) {
    const std::filesystem::path converter = find_program("vga-img", VGA_INSTALL_BINDIR);
    if (converter.empty()) {
        std::fputs("vga img: cannot find vga-img beside vga, in " VGA_INSTALL_BINDIR
                   " or on PATH\n",
                   stderr);
        return 1;
    }
    ChildSetup setup;
    // Named "vga img", the converter's help and messages say so.
    setup.program = converter.string();
    setup.argv = {"vga img"};
    setup.argv.insert(setup.argv.end(), argv, argv + argc);  // "--" and all, as given
    setup.env = our_environment();
    try {
        replace_process(setup);
    } catch (const CommandNotStarted& failed) {
        std::fprintf(stderr, "vga img: cannot run %s: %s\n", converter.c_str(),
                     std::strerror(failed.error()));
        return 1;
    }
}

}  // namespace vga::cli
