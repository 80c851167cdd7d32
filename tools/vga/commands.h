// The vga command's subcommands.  Each adds itself to the app; its callback
// runs after a successful parse and leaves the exit status in `status`.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace vga::cli {

void add_run_command(CLI::App& app, int& status);
// `vga run` reads its own options, so that the command after them reaches
// the program untouched; argv holds what follows "run".
int run_main(int argc, char** argv);
void add_record_command(CLI::App& app, int& status);
void add_state_command(CLI::App& app, int& status);
void add_shot_command(CLI::App& app, int& status);
void add_reset_command(CLI::App& app, int& status);
void add_monitor_command(CLI::App& app, int& status);
void add_img_command(CLI::App& app);
void add_cc_command(CLI::App& app, int& status);
// vga img's arguments go to vga-img as they are; returns only on failure.
int img_main(int argc, char** argv);

// Adds --adapter to `command`, defaulting to $VGA_ADAPTER or the per-user adapter.
void add_adapter_option(CLI::App& command, std::string& path);

// Adds --scale N to `command`: `what` at 4:3, N times 320x240, N from 1 to
// the largest capture scale.
void add_scale_option(CLI::App& command, int& scale,
                      const std::string& what = "the recordings that take it (--scale below)");

}  // namespace vga::cli
