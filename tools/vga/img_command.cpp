// vga img: hands its arguments to the picture converter, a separate
// executable beside this one (it carries its own licence).
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "commands.h"
#include "sibling_program.h"

namespace vga::cli {

void add_img_command(CLI::App& app, int& status) {
    auto* cmd =
        app.add_subcommand("img", "Convert images to picture files and back (vga img --help)");
    cmd->prefix_command();
    cmd->set_help_flag();  // --help belongs to the converter
    cmd->callback([cmd, &status] {
        const std::filesystem::path converter = sibling_program("vga-img");
        std::vector<std::string> args = {converter.string()};
        for (const std::string& a : cmd->remaining()) args.push_back(a);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(converter.c_str(), argv.data());
        status = 1;
        throw std::runtime_error("cannot run " + converter.string() + ": " + std::strerror(errno));
    });
}

}  // namespace vga::cli
