#include "adapter/mapping_guard.h"

#include <signal.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <utility>

namespace vga {
namespace {

// The process's guarded mappings.  A signal handler reaches no object, so
// they are a fixed table of atomics; a process maps an adapter once or
// twice (its state, and a program's video window).
struct Guarded {
    std::atomic<std::uintptr_t> begin{0};  // 0 while the entry is free
    std::atomic<std::size_t> size{0};
    std::atomic<bool> lost{false};
};
constexpr int kGuardedMax = 8;
constexpr std::uintptr_t kClaimed = UINTPTR_MAX;
Guarded g_guarded[kGuardedMax];

std::atomic<bool> g_installed{false};
struct sigaction g_previous {};

void on_sigbus(int sig, siginfo_t* info, void* context) {
    // Only a fault the kernel raised names an address; a SIGBUS sent by
    // kill() carries a pid there instead.
    if (info->si_code > 0) {
        const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
        for (Guarded& g : g_guarded) {
            const std::uintptr_t begin = g.begin.load();
            const std::size_t size = g.size.load();
            if (begin == 0 || address < begin || address - begin >= size) continue;
            // The faulting access runs again, on memory that is there.
            if (mmap(reinterpret_cast<void*>(begin), size, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED)
                break;
            g.lost.store(true);
            return;
        }
    }
    if (g_previous.sa_flags & SA_SIGINFO) {
        g_previous.sa_sigaction(sig, info, context);
    } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(sig);
    } else {
        // The default action: on return the access faults again, or the
        // signal sent is delivered once this handler is left.
        signal(SIGBUS, SIG_DFL);
        raise(SIGBUS);
    }
}

void install_handler() {
    if (g_installed.exchange(true)) return;
    struct sigaction action {};
    action.sa_sigaction = on_sigbus;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &g_previous);
}

}  // namespace

MappingGuard::MappingGuard(void* begin, std::size_t size) {
    install_handler();
    for (int i = 0; i < kGuardedMax; ++i) {
        Guarded& g = g_guarded[i];
        // Claimed with an address no fault has, filled, then opened.
        std::uintptr_t free = 0;
        if (!g.begin.compare_exchange_strong(free, kClaimed)) continue;
        g.size.store(size);
        g.lost.store(false);
        g.begin.store(reinterpret_cast<std::uintptr_t>(begin));
        slot_ = i;
        return;
    }
}

MappingGuard::MappingGuard(MappingGuard&& other) noexcept : slot_(std::exchange(other.slot_, -1)) {}

MappingGuard& MappingGuard::operator=(MappingGuard&& other) noexcept {
    std::swap(slot_, other.slot_);
    return *this;
}

MappingGuard::~MappingGuard() {
    if (slot_ >= 0) g_guarded[slot_].begin.store(0);
}

bool MappingGuard::lost() const { return slot_ >= 0 && g_guarded[slot_].lost.load(); }

}  // namespace vga
