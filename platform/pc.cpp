// The DOS machine's services for one program process, backed by the shared
// virtual adapter.  The video window is reserved at start-up (so pointers to
// A000:0000 can be taken in static initialisers) and the adapter is mapped
// into it when the program first reaches for a port or the BIOS.
#include "pc.h"

#include <sys/mman.h>
#include <sys/prctl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "auto_monitor.h"
#include "machine.h"
#include "shared_state.h"

namespace {

[[noreturn]] void die(const char* what) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what);
    std::exit(3);
}

unsigned char* window() {
    static unsigned char* const base = [] {
        void* p = mmap(nullptr, vga::kWindowSize, PROT_NONE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) die("cannot reserve the video memory window");
        return static_cast<unsigned char*>(p);
    }();
    return base;
}

class PortTrace {
  public:
    explicit PortTrace(const char* path) : file_(std::fopen(path, "a")) {
        if (!file_) std::fprintf(stderr, "vga: cannot write port trace %s\n", path);
    }
    ~PortTrace() {
        if (file_) std::fclose(file_);
    }
    void operator()(const vga::PortAccess& a) const {
        if (file_) std::fprintf(file_, "%s %03x %02x\n", a.write ? "out" : "in", a.port, a.value);
    }

  private:
    std::FILE* file_;
};

struct Connection {
    vga::AdapterFile file;
    vga::Machine machine;
    std::unique_ptr<PortTrace> trace;

    explicit Connection(vga::AdapterFile f) : file(std::move(f)), machine(file) {
        void* p = mmap(window(), vga::kWindowSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED,
                       file.fd(), vga::kWindowFileOffset);
        if (p == MAP_FAILED) die("cannot map the adapter's video memory");
        if (const char* path = std::getenv("VGA_TRACE"); path && *path) {
            trace = std::make_unique<PortTrace>(path);
            machine.set_trace([t = trace.get()](const vga::PortAccess& a) { (*t)(a); });
        }
        // Sleeps for a retrace should end when it is due, not a timer slack later.
        prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
        vga::open_monitor_if_wanted(file);
    }
};

vga::Machine& machine() {
    static Connection* const connection = [] {
        try {
            // Lives until the process ends; the kernel drops its locks then.
            return new Connection(vga::AdapterFile::open(vga::default_adapter_path()));
        } catch (const std::exception& e) {
            die(e.what());
        }
    }();
    return connection->machine;
}

}  // namespace

extern "C" {

unsigned char inp(unsigned short port) { return machine().in(port); }

void outp(unsigned short port, unsigned char value) { machine().out(port, value); }

void pc_interrupt(unsigned char number, struct pc_regs* regs) {
    vga::Registers r{regs->ax, regs->bx, regs->cx, regs->dx};
    machine().interrupt(number, r);
    regs->ax = r.ax;
    regs->bx = r.bx;
    regs->cx = r.cx;
    regs->dx = r.dx;
}

unsigned char* pc_linear_ptr(unsigned long linear) {
    if (linear < vga::kWindowBase || linear >= vga::kWindowBase + vga::kWindowSize) {
        char what[64];
        std::snprintf(what, sizeof what, "no memory at linear address %#lx", linear);
        die(what);
    }
    return window() + (linear - vga::kWindowBase);
}

unsigned char* pc_real_ptr(unsigned short segment, unsigned short offset) {
    return pc_linear_ptr(static_cast<unsigned long>(segment) * 16 + offset);
}
}
