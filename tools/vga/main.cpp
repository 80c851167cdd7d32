// vga: the virtual VGA adapter's command line.
#include <cstdio>
#include <exception>
#include <string_view>

#include "adapter_file.h"
#include "commands.h"

namespace vga::cli {

void add_adapter_option(CLI::App& command, std::string& path) {
    path = default_adapter_path().string();
    command.add_option("--adapter", path, "adapter state file ($VGA_ADAPTER, else per user)")
        ->capture_default_str();
}

}  // namespace vga::cli

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "run")
        return vga::cli::run_main(argc - 2, argv + 2);
    CLI::App app{"The virtual VGA adapter: run mode 13h programs on it, watch, record, inspect."};
    app.require_subcommand(1);
    int status = 0;
    vga::cli::add_run_command(app, status);
    vga::cli::add_state_command(app, status);
    vga::cli::add_shot_command(app, status);
    vga::cli::add_reset_command(app, status);
    vga::cli::add_monitor_command(app, status);
    vga::cli::add_img_command(app, status);
    const auto commands = app.get_subcommands([](const CLI::App*) { return true; });
    const auto is_command = [&](const char* name) {
        for (const CLI::App* c : commands)
            if (c->get_name() == name) return true;
        return false;
    };
    if (argc > 1 && argv[1][0] != '-' && !is_command(argv[1])) {
        std::fprintf(stderr, "vga: unknown command '%s'; 'vga --help' lists them\n", argv[1]);
        return 2;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vga: %s\n", e.what());
        return 1;
    }
    return status;
}
