// vga img: hands its arguments to the picture converter, a separate
// executable (it carries its own licence): the one beside this vga, else the
// installed one, else the first on PATH.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "commands.h"
#include "sibling_program.h"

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
        std::vector<std::string> args = {converter.string()};
        for (const std::string& a : cmd->remaining()) args.push_back(a);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(converter.c_str(), argv.data());
        throw std::runtime_error("cannot run " + converter.string() + ": " + std::strerror(errno));
    });
}

}  // namespace vga::cli
