// The connection on Linux: the shared virtual adapter file.  The video window
// is reserved at start-up (so pointers to A000:0000 can be taken in static
// initialisers) and the adapter is mapped into it when the program first
// reaches for a port or the BIOS.
#include <sys/mman.h>
#include <sys/prctl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "adapter/shared_state.h"
#include "lib/process/signal_scope.h"
#include "platform/auto_monitor.h"
#include "platform/connection.h"

namespace vga::pc {
namespace {

// The port trace, VGA_TRACE=FILE.  A trace that cannot be written (a full
// disk, the file size limit) is said once, with the reason, and stops
// there: the program goes on and keeps its own status, and a trace cut
// short is never left to pass for a whole one.
class PortTrace {
  public:
    // One a process, in a connection that is never destroyed: its end is
    // written at exit.
    explicit PortTrace(const char* path) : path_(path), file_(std::fopen(path, "a")) {
        if (!file_) fail("cannot open", errno);
        at_exit_ = this;
        std::atexit([] {
            if (at_exit_) at_exit_->finish();
        });
    }
    ~PortTrace() {
        finish();
        at_exit_ = nullptr;
    }
    PortTrace(const PortTrace&) = delete;
    PortTrace& operator=(const PortTrace&) = delete;

    void operator()(const PortAccess& a) {
        if (file_ &&
            std::fprintf(file_, "%s %03x %02x\n", a.write ? "out" : "in", a.port, a.value) < 0)
            fail("cannot write", errno);
    }
    void operator()(std::uint8_t number, const Registers& r) {
        if (file_ && std::fprintf(file_,
                                  "int %02x ax=%04x bx=%04x cx=%04x dx=%04x si=%04x di=%04x "
                                  "ds=%04x es=%04x unanswered\n",
                                  number, r.ax, r.bx, r.cx, r.dx, r.si, r.di, r.ds, r.es) < 0)
            fail("cannot write", errno);
    }
    // The rest of the trace to the file, or the word that it did not get there.
    void finish() {
        if (!file_) return;
        std::FILE* file = file_;
        file_ = nullptr;
        const bool flushed = std::fflush(file) == 0;
        const int error = errno;
        if (std::fclose(file) != 0 || !flushed) fail("cannot write", flushed ? errno : error);
    }

  private:
    void fail(const char* what, int error) {
        std::fprintf(stderr, "%s: port trace %s: %s: %s; the trace stops here\n",
                     program_invocation_short_name, path_.c_str(), what, std::strerror(error));
        if (file_) std::fclose(file_);
        file_ = nullptr;
    }

    static inline PortTrace* at_exit_ = nullptr;
    std::string path_;
    std::FILE* file_;
    // Past the file size limit the trace's write fails, to be said, rather
    // than the program dying of it.
    SignalScope size_limit_{{SIGXFSZ}, SignalScope::Action::Ignore};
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
