// vga state: what the adapter holds, as `key: value` lines that scripts and
// tests can compare.
#include <cstdio>
#include <memory>

#include "adapter/adapter_file.h"
#include "adapter/frame_stream.h"
#include "adapter/shared_state.h"
#include "lib/digest/digest.h"
#include "tools/vga/commands.h"

namespace vga::cli {
namespace {

// A mode byte other than these two still prints, as "unknown".
const char* mode_name(std::uint8_t mode) {
    switch (mode) {
        case kModeGraphics:
            return "13h";
        case kModeText:
            return "3";
    }
    return "unknown";
}

void print_state(const SharedState& s) {
    std::printf("mode: %s\n", mode_name(s.mode));
    std::printf("clock: %s\n", clock_name(static_cast<Clock>(s.clock)));
    std::printf("frames: %llu\n", static_cast<unsigned long long>(frame_count(s)));
    // Pixels and palette are hashed apart, so a change to the DAC alone alters the palette line
    // and leaves this one as it was.
    std::printf("pixels: %s\n", sha256_hex(s.memory, kPixelBytes).c_str());
    std::printf("palette: %s\n", sha256_hex(s.dac, kDacBytes).c_str());
    std::printf("pel-mask: %02x\n", s.pel_mask);
}

void print_palette(const SharedState& s) {
    // Each entry takes three consecutive bytes, printed as stored without scaling: index 2 reads
    // s.dac[6], s.dac[7] and s.dac[8].
    for (int i = 0; i < 256; ++i)
        std::printf("%d %d %d %d\n", i, s.dac[3 * i], s.dac[3 * i + 1], s.dac[3 * i + 2]);
}

}  // namespace

void add_state_command(CLI::App& app, int& status) {
    auto* cmd = app.add_subcommand("state", "Print the adapter's mode, frame count and digests");
    struct Options {
        std::string adapter;
        bool palette = false;
    };
    // Shared with the callback, which runs when the command line is parsed, after this function
    // has returned; a plain local would be gone by then. The caller's status is held by reference
    // and must last as long.
    auto opt = std::make_shared<Options>();
    add_adapter_option(*cmd, opt->adapter);
    cmd->add_flag("--palette", opt->palette, "print the 256 DAC entries as 'index r g b' instead");
    cmd->callback([opt, &status] {
        AdapterFile file = AdapterFile::open_existing(opt->adapter);
        if (opt->palette)
            print_palette(file.state());
        else
            print_state(file.state());
        // Reached only if nothing above threw; otherwise status keeps the value the caller gave
        // it.
        status = 0;
    });
}

}  // namespace vga::cli
