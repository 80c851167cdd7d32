// vga: the virtual VGA adapter's command line.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "adapter/adapter_file.h"
#include "frontends/recorder/frame_sink.h"
#include "lib/render/aspect_capture.h"
#include "platform/sibling_program.h"
#include "tools/vga/commands.h"
#include "version/version_text.h"

namespace vga::cli {

void add_adapter_option(CLI::App& command, std::string& path) {
    path = default_adapter_path().string();
    command.add_option("--adapter", path, "adapter state file ($VGA_ADAPTER, else per user)")
        ->capture_default_str();
}

void add_scale_option(CLI::App& command, int& scale, const std::string& what) {
    command.add_option("--scale", scale, what + " at 4:3, N times 320x240 (4: 1280x960)")
        ->check(CLI::Validator(
            [](const std::string& text) {
                int value = 0;
                const auto [end, error] =
                    std::from_chars(text.data(), text.data() + text.size(), value);
                if (error == std::errc() && end == text.data() + text.size() && value >= 1 &&
                    value <= kMaxCaptureScale)
                    return std::string();
                return "'" + text + "' is not a whole number from 1 to " +
                       std::to_string(kMaxCaptureScale);
            },
            ""))
        ->type_name("N");
}

namespace {

// "vga" and the subcommand being run, the prefix of every message.
std::string who(CLI::App& app) {
    std::string name = "vga";
    for (const CLI::App* sub : app.get_subcommands()) name += " " + sub->get_name();
    return name;
}

// The options vga itself takes, before a command.
bool is_own_option(std::string_view word) {
    return word == "-h" || word == "--help" || word == "--version";
}

// Commands that vga starts find this installation's programs first, so that
// `vga run -- getpic ...` runs the getpic beside this vga.
void put_own_folder_on_path() {
    const std::string folder = own_folder().string();
    if (folder.empty()) return;
    const char* path = std::getenv("PATH");
    const std::string old = path ? path : "";
    if (old == folder || old.starts_with(folder + ":")) return;
    setenv("PATH", (old.empty() ? folder : folder + ":" + old).c_str(), 1);
}

}  // namespace
}  // namespace vga::cli

int main(int argc, char** argv) {
    vga::cli::put_own_folder_on_path();
    // "vga help [COMMAND]" is "vga [COMMAND] --help".
    std::vector<char*> args(argv, argv + argc);
    char help_flag[] = "--help";
    if (argc > 1 && std::string_view(argv[1]) == "help") {
        if (argc > 3) {
            std::fprintf(stderr,
                         "vga help: one COMMAND at most\nTry 'vga --help' for more information.\n");
            return 2;
        }
        args.erase(args.begin() + 1);
        args.push_back(help_flag);
    }
    argc = static_cast<int>(args.size());
    argv = args.data();
    if (argc > 1 && std::string_view(argv[1]) == "run")
        return vga::cli::run_main(argc - 2, argv + 2);
    if (argc > 1 && std::string_view(argv[1]) == "img")
        return vga::cli::img_main(argc - 2, argv + 2);
    CLI::App app{"The virtual VGA adapter: run mode 13h programs on it, watch, record, inspect.",
                 "vga"};
    app.require_subcommand(1);
    app.footer(
        "Exit status: 0 success, 1 failure, 2 misuse (vga run: the command's).  "
        "'vga COMMAND --help' and vga(1) tell more.");
    const std::string version = vga::vga_version_text();
    app.set_version_flag("--version", version);
    int status = 0;
    vga::cli::add_run_command(app, status);
    vga::cli::add_record_command(app, status);
    vga::cli::add_state_command(app, status);
    vga::cli::add_shot_command(app, status);
    vga::cli::add_reset_command(app, status);
    vga::cli::add_monitor_command(app, status);
    vga::cli::add_img_command(app);
    vga::cli::add_cc_command(app, status);
    // Listed for `vga --help`; main() turns it into --help before parsing.
    app.add_subcommand("help", "Show the help of vga, or of COMMAND (vga help COMMAND)");
    const auto commands = app.get_subcommands([](const CLI::App*) { return true; });
    for (CLI::App* c : commands)
        if (c->get_name() != "img") c->set_version_flag("--version", version);
    const auto is_command = [&](const char* name) {
        for (const CLI::App* c : commands)
            if (c->get_name() == name) return true;
        return false;
    };
    if (argc > 1 && argv[1][0] != '-' && !is_command(argv[1])) {
        std::fprintf(stderr, "vga: unknown command '%s'; 'vga --help' lists them\n", argv[1]);
        return 2;
    }
    // vga's own options come before the command: --help and --version only.
    if (argc > 1 && argv[1][0] == '-' && !vga::cli::is_own_option(argv[1])) {
        std::fprintf(stderr, "vga: unknown option '%s'\nTry 'vga --help' for more information.\n",
                     argv[1]);
        return 2;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
        const std::string name = vga::cli::who(app);
        std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
        std::fprintf(stderr, "Try '%s --help' for more information.\n", name.c_str());
        return 2;
    } catch (const vga::TargetError& e) {  // a recording target of no kind: misuse
        std::fprintf(stderr, "%s: %s\n", vga::cli::who(app).c_str(), e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", vga::cli::who(app).c_str(), e.what());
        return 1;
    }
    return status;
}
