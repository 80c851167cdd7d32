// The DOS machine's services for one program process, backed by the shared
// virtual adapter.  The video window is reserved at start-up (so pointers to
// A000:0000 can be taken in static initialisers) and the adapter is mapped
// into it when the program first reaches for a port or the BIOS.  The
// transfer buffer is the process's own, just below the video window.
#include "pc.h"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "auto_monitor.h"
#include "machine.h"
#include "shared_state.h"

namespace {

constexpr unsigned short kTransferSegment = 0x9F00;
constexpr std::uint32_t kTransferBase = kTransferSegment * 16u;
static_assert(kTransferBase + PC_TRANSFER_BYTES <= vga::kWindowBase);

alignas(16) unsigned char transfer_buffer[PC_TRANSFER_BYTES];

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
    void operator()(std::uint8_t number, const vga::Registers& r) const {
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
    vga::AdapterFile file;
    vga::Machine machine;
    std::unique_ptr<PortTrace> trace;

    explicit Connection(vga::AdapterFile f) : file(std::move(f)), machine(file) {
        file.map_window(window());
        machine.lend_memory(kTransferBase, transfer_buffer);
        if (const char* path = std::getenv("VGA_TRACE"); path && *path) {
            trace = std::make_unique<PortTrace>(path);
            machine.set_trace([t = trace.get()](const vga::PortAccess& a) { (*t)(a); });
            machine.set_unanswered_trace(
                [t = trace.get()](std::uint8_t n, const vga::Registers& r) { (*t)(n, r); });
        }
        // Sleeps for a retrace should end when it is due, not a timer slack later.
        prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
        vga::open_monitor_if_wanted(file);
    }
};

Connection& connection() {
    static Connection* const connection = [] {
        try {
            // Lives until the process ends; the kernel drops its locks then.
            return new Connection(vga::AdapterFile::open(vga::default_adapter_path()));
        } catch (const std::exception& e) {
            die(e.what());
        }
    }();
    return *connection;
}

vga::Machine& machine() { return connection().machine; }

// After every access: an adapter whose file was cut short under the program
// (the access itself went to memory put in its place) ends it, as a fault
// of the machine does.
void check_intact() {
    try {
        connection().file.check_intact();
    } catch (const vga::AdapterError& e) {
        die(e.what());
    }
}

}  // namespace

extern "C" {

unsigned char inp(unsigned short port) {
    const unsigned char value = machine().in(port);
    check_intact();
    return value;
}

void outp(unsigned short port, unsigned char value) {
    machine().out(port, value);
    check_intact();
}

void pc_interrupt(unsigned char number, struct pc_regs* regs) {
    vga::Registers r{regs->ax, regs->bx, regs->cx, regs->dx,
                     regs->si, regs->di, regs->ds, regs->es};
    try {
        machine().interrupt(number, r);
    } catch (const vga::MemoryFault& e) {
        char what[160];
        std::snprintf(what, sizeof what, "int %02xh ax=%04x: %s", number, regs->ax, e.what());
        die(what);
    }
    check_intact();
    *regs = {r.ax, r.bx, r.cx, r.dx, r.si, r.di, r.ds, r.es};
}

// The programs' fopen (the link wraps it, see CMakeLists.txt): DOS opens
// no directory as a file, where Linux opens one that reads as nothing.
FILE* __real_fopen(const char* path, const char* mode);
FILE* __wrap_fopen(const char* path, const char* mode) {
    FILE* file = __real_fopen(path, mode);
    struct stat st {};
    if (file && fstat(fileno(file), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(file);
        errno = EISDIR;
        return nullptr;
    }
    return file;
}

unsigned short pc_transfer_segment(void) { return kTransferSegment; }

unsigned char* pc_linear_ptr(unsigned long linear) {
    if (linear >= vga::kWindowBase && linear < vga::kWindowBase + vga::kWindowSize)
        return window() + (linear - vga::kWindowBase);
    if (linear >= kTransferBase && linear < kTransferBase + PC_TRANSFER_BYTES)
        return transfer_buffer + (linear - kTransferBase);
    char what[64];
    std::snprintf(what, sizeof what, "no memory at linear address %#lx", linear);
    die(what);
}

unsigned char* pc_real_ptr(unsigned short segment, unsigned short offset) {
    return pc_linear_ptr(static_cast<unsigned long>(segment) * 16 + offset);
}
}
