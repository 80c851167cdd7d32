// vga img: hands its arguments to the picture converter, a separate
// executable (it carries its own licence): the one beside this vga, else the
// installed one, else the first on PATH.
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "frontends/process/child.h"
#include "platform/sibling_program.h"
#include "tools/vga/commands.h"

namespace vga::cli {

void add_img_command(CLI::App& app, int& /*status: the converter replaces this process*/) {
    auto* cmd =
        app.add_subcommand("img", "Convert images to picture files and back (vga img --help)");
    cmd->prefix_command();
    cmd->set_help_flag();  // --help belongs to the converter
    cmd->callback([cmd] {
        const std::filesystem::path converter = find_program("vga-img", VGA_INSTALL_BINDIR);
        if (converter.empty())
            throw std::runtime_error("cannot find vga-img beside vga, in " VGA_INSTALL_BINDIR
                                     " or on PATH");
        ChildSetup setup;
        setup.argv = {converter.string()};
        for (const std::string& a : cmd->remaining()) setup.argv.push_back(a);
        setup.env = our_environment();
        try {
            replace_process(setup);
        } catch (const CommandNotStarted& failed) {
            throw std::runtime_error("cannot run " + converter.string() + ": " +
                                     std::strerror(failed.error()));
        }
    });
}

}  // namespace vga::cli
