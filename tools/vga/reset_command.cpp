// vga reset: power the adapter off and on again.
#include <cstdio>
#include <memory>

#include "adapter/adapter_file.h"
#include "adapter/shared_state.h"
#include "tools/vga/commands.h"

namespace vga::cli {

void add_reset_command(CLI::App& app, int& status) {
    auto* cmd = app.add_subcommand(
        "reset",
        "Put the adapter into its power-on state (text mode, default palette, clear memory)");
    struct Options {
        std::string adapter;
        std::string clock;
        bool force = false;
    };
    auto opt = std::make_shared<Options>();
    add_adapter_option(*cmd, opt->adapter);
    cmd->add_option("--clock", opt->clock, "retrace clock from now on")
        ->check(CLI::IsMember({"virtual", "paced", "live"}));
    cmd->add_flag("--force", opt->force,
                  "replace a file at the adapter's path that is not a usable adapter");
    cmd->callback([opt, &status] {
        if (opt->force) {
            try {
                // Only a probe: the opened adapter is dropped at once, and what matters is whether
                // opening throws.
                AdapterFile::open(opt->adapter);
            } catch (const AdapterError&) {
                // Reached only when the file cannot be opened as an adapter, so --force leaves a
                // usable one to the ordinary reset below.
                AdapterFile::replace(opt->adapter);
            }
        }
        AdapterFile file = AdapterFile::reset(opt->adapter);
        // Set after the reset, so that the chosen clock is what remains. The option's check admits
        // only the three clock names, which is why the parsed value is used without a test.
        if (!opt->clock.empty())
            file.state().clock = static_cast<std::uint8_t>(*parse_clock(opt->clock));
        status = 0;
    });
}

}  // namespace vga::cli
