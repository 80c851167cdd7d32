// The connection on the web: the module's card, which the page fills with
// the display as the last program left it before this one starts.  Each
// frame the adapter publishes goes to the page (Module.vgaFrame) as it
// begins; under the virtual clock the program also lets the page draw now
// and then, since nothing else would make it wait.  While the page holds
// the run (Module.vgaHeld), the program waits after handing a frame over,
// so a held run changes no frame; a paced clock goes on from there.
#include <emscripten.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "adapter/frame_stream.h"
#include "adapter/keyboard.h"
#include "adapter/retrace_clock.h"
#include "adapter/shared_state.h"
#include "platform/connection.h"
#include "platform/web/memory_adapter.h"

// The page's hand-over point for each new frame.
EM_JS(void, vga_page_frame, (const void* frame), { Module["vgaFrame"](frame); });
EM_JS(int, vga_page_held, (), { return Module["vgaHeld"] ? Module["vgaHeld"]() : 0; });
EM_ASYNC_JS(void, vga_page_released, (), { await Module["vgaReleased"](); });

namespace vga::pc {
namespace {

constexpr std::int64_t kVirtualSliceNs = 50'000'000;  // the page's turn comes this often

struct Connection {
    AdapterFile file = AdapterFile::open(default_adapter_path());
    Machine machine{file};
    std::uint64_t shown = frame_count(file.state());
    std::int64_t slice_start = monotonic_ns();

    Connection() {
        machine.lend_memory(kTransferBase, transfer_buffer());
        machine.set_trace([this](const PortAccess& a) {
            if (!a.write) hand_over_new_frame();
        });
        machine.set_retrace_waited([this] { hand_over_new_frame(); });
        // The page may type into the screen whenever a program runs.
        machine.set_typing_always(true);
    }

    void hand_over_new_frame() {
        SharedState& s = file.state();
        const std::uint64_t now = frame_count(s);
        if (now == shown) return;
        shown = now;
        vga_page_frame(&s.ring[now % kRingSlots].frame);
        if (vga_page_held()) {
            vga_page_released();
            slice_start = monotonic_ns();
        }
        if (s.clock == static_cast<std::uint8_t>(Clock::Virtual) &&
            monotonic_ns() - slice_start >= kVirtualSliceNs) {
            emscripten_sleep(0);
            slice_start = monotonic_ns();
        }
    }
};

}  // namespace

void die(const char* what) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what);
    std::exit(3);
}

unsigned char* window() { return memory_card().memory; }

Machine& machine() {
    static Connection* const connection = [] {
        try {
            return new Connection;
        } catch (const std::exception& e) {
            die(e.what());
        }
    }();
    return connection->machine;
}

// The card is the module's own: nothing can cut it short.
void check_intact() {}

}  // namespace vga::pc

// The program's own main, renamed at its compilation: its status, returned
// or passed to exit, reaches the page through exit in either case, even
// when main returns only after sleeping.
// A C program's main has C linkage, a C++ program's C++ linkage; the one
// the program defines is the one there.
int vga_program_main(int argc, char* argv[]) __attribute__((weak));
namespace vga::pc::c_program {
extern "C" int vga_program_main(int argc, char* argv[]) __attribute__((weak));
}

int main(int argc, char* argv[]) {
    std::exit(::vga_program_main ? ::vga_program_main(argc, argv)
                                 : vga::pc::c_program::vga_program_main(argc, argv));
}

extern "C" {

// Where the page puts the card before the program starts and takes it back
// after it ends.
EMSCRIPTEN_KEEPALIVE void* vga_card() { return &vga::memory_card(); }
EMSCRIPTEN_KEEPALIVE unsigned vga_card_bytes() { return static_cast<unsigned>(vga::state_bytes()); }

// A key typed into the page's screen goes down (its make code) or up; the
// program takes it at its next retrace or keyboard access.  0 when the
// keys typed and not yet taken fill the queue.
EMSCRIPTEN_KEEPALIVE int vga_key(int make_code, int down) {
    const auto code = static_cast<std::uint8_t>(down ? make_code : make_code | 0x80);
    return vga::type_key(vga::memory_card(), code);
}
}
