// The connection on Linux: the shared virtual adapter file.  The video window
// is reserved at start-up (so pointers to A000:0000 can be taken in static
// initialisers) and the adapter is mapped into it when the program first
// reaches for a port or the BIOS.
#include <sys/mman.h>
#include <sys/prctl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "adapter/shared_state.h"
#include "platform/auto_monitor.h"
#include "platform/connection.h"

namespace vga::pc {
namespace {

class PortTrace {
  public:
    explicit PortTrace(const char* path) : file_(std::fopen(path, "a")) {
        if (!file_) std::fprintf(stderr, "vga: cannot write port trace %s\n", path);
    }
    ~PortTrace() {
        if (file_) std::fclose(file_);
    }
    void operator()(const PortAccess& a) const {
        if (file_) std::fprintf(file_, "%s %03x %02x\n", a.write ? "out" : "in", a.port, a.value);
    }
    void operator()(std::uint8_t number, const Registers& r) const {
        if (file_)
            std::fprintf(file_,
                         "int %02x ax=%04x bx=%04x cx=%04x dx=%04x si=%04x di=%04x ds=%04x "
                         "es=%04x unanswered\n",
                         number, r.ax, r.bx, r.cx, r.dx, r.si, r.di, r.ds, r.es);
    }

  private:
    std::FILE* file_;
};

struct Connection {
    AdapterFile file;
    Machine machine;
    std::unique_ptr<PortTrace> trace;

    explicit Connection(AdapterFile f) : file(std::move(f)), machine(file) {
        file.map_window(window());
        machine.lend_memory(kTransferBase, transfer_buffer());
        if (const char* path = std::getenv("VGA_TRACE"); path && *path) {
            trace = std::make_unique<PortTrace>(path);
            machine.set_trace([t = trace.get()](const PortAccess& a) { (*t)(a); });
            machine.set_unanswered_trace(
                [t = trace.get()](std::uint8_t n, const Registers& r) { (*t)(n, r); });
        }
        // Sleeps for a retrace should end when it is due, not a timer slack later.
        prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
        open_monitor_if_wanted(file);
    }
};

}  // namespace

void die(const char* what) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what);
    std::exit(3);
}

unsigned char* window() {
    static unsigned char* const base = [] {
        void* p = mmap(nullptr, kWindowSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                       -1, 0);
        if (p == MAP_FAILED) die("cannot reserve the video memory window");
        return static_cast<unsigned char*>(p);
    }();
    return base;
}

namespace {

Connection& connection() {
    static Connection* const connection = [] {
        try {
            // Lives until the process ends; the kernel drops its locks then.
            return new Connection(AdapterFile::open(default_adapter_path()));
        } catch (const std::exception& e) {
            die(e.what());
        }
    }();
    return *connection;
}

}  // namespace

Machine& machine() { return connection().machine; }

void check_intact() {
    try {
        connection().file.check_intact();
    } catch (const AdapterError& e) {
        die(e.what());
    }
}

}  // namespace vga::pc
