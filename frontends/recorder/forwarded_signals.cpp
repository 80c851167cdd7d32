#include "forwarded_signals.h"

#include <atomic>

namespace vga {
namespace {

constexpr int kForwarded[4] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// A signal handler reaches no object, so the one group that signals go
// to is kept here; a nested ForwardedSignals puts it back to none.
std::atomic<pid_t> g_target{0};

void forward(int sig) {
    // Never group 1 or 0: kill(-1) would reach every process we may signal.
    const pid_t target = g_target.load();
    if (target > 1) ::kill(-target, sig);
}

sigset_t forwarded_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kForwarded) sigaddset(&set, sig);
    return set;
}

}  // namespace

ForwardedSignals::ForwardedSignals() {
    const sigset_t set = forwarded_set();
    sigprocmask(SIG_BLOCK, &set, &saved_mask_);
    struct sigaction action {};
    action.sa_handler = forward;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 4; ++i) sigaction(kForwarded[i], &action, &saved_[i]);
}

void ForwardedSignals::forward_to_group(pid_t group) {
    g_target.store(group);
    // What came while the signals were held is delivered, and forwarded, now.
    const sigset_t set = forwarded_set();
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void ForwardedSignals::drop() { g_target.store(0); }

int ForwardedSignals::pending() {
    sigset_t waiting;
    if (sigpending(&waiting) != 0) return 0;
    for (int sig : kForwarded)
        if (sigismember(&waiting, sig) == 1) return sig;
    return 0;
}

ForwardedSignals::~ForwardedSignals() {
    const sigset_t set = forwarded_set();
    sigprocmask(SIG_BLOCK, &set, nullptr);
    g_target.store(0);
    for (int i = 0; i < 4; ++i) sigaction(kForwarded[i], &saved_[i], nullptr);
    sigprocmask(SIG_SETMASK, &saved_mask_, nullptr);
}

}  // namespace vga
